// SPDX-License-Identifier: MIT
// Feeds a web view's document record (documents/document_record.h) from the web engine and the
// desktop: each new document of the page's main frame, the page's address, the presses the
// desktop delivers to the view, and the presses the shown document notes in itself.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "config/context.h"
#include "documents/document_record.h"
#include "documents/user_activation.h"

class QWebEnginePage;
class QWebEngineView;

namespace quillomar::shell::qt {

class WebPage;

// One per page, as its child. A script in a world of the program's own, which the page's scripts
// cannot reach, runs in the main frame of every document before the document's own scripts: it
// tells of the new document (and of one shown again from the back-forward cache), and of every
// trusted press that reaches the document itself (frames of the page keep theirs). Such a note
// counts only after a press that the desktop delivered to the view (an input event that the
// window system sent, never one a program posted): input that a script or a remote debugger makes
// is trusted by the engine but never passes the desktop. Event-loop thread only.
class DocumentWatch : public QObject {
  Q_OBJECT
 public:
  // context outlives the watch.
  DocumentWatch(WebPage* page, const config::Context& context);

  // The watch of page; nullptr for a page that has none (none of the program's windows).
  static DocumentWatch* of(const QWebEnginePage* page);

  documents::DocumentRecord& record() { return record_; }
  const documents::DocumentRecord& record() const { return record_; }

  // The window that holds the page's view: visible (shown, not minimized) and focused on the
  // desktop, as the clipboard asks.
  documents::WindowState window_state() const;

 signals:
  // The page shows another document (or none known, while a navigation elsewhere is under way).
  void document_changed(bool platform);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool on_console_message(const QString& message);

  WebPage* page_;
  QString tag_;  // the per-launch prefix of the script's messages
  documents::DocumentRecord record_;
};

}  // namespace quillomar::shell::qt
