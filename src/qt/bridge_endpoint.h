// SPDX-License-Identifier: MIT
// The page bridge on Qt: the object that a page's bridge script talks to over the web channel.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "commands/page_bridge.h"

class QWebEnginePage;

namespace quillomar::shell::qt {

class QtApp;

// One per page. Receives the calls of the page's bridge object and sends their answers back.
// Lives on the event-loop thread; answers may be given on any thread.
class BridgeEndpoint : public QObject {
  Q_OBJECT
 public:
  BridgeEndpoint(QtApp* app, commands::PageBridge& bridge, QWebEnginePage* page, std::string window_label);

  // Called by the page's bridge script through the web channel. Call ids are "<document>:<n>".
  Q_INVOKABLE void call(const QString& key, const QString& id, const QString& command,
                        const QString& arguments_json);
  // Called by the bridge script of a new document before any call.
  Q_INVOKABLE void opened(const QString& key, const QString& document);
  // The document's clipboard requests, answered like calls (the text as a JSON string; null),
  // served only when every address the document is held to is a platform page, its window is
  // visible and focused, and the user pressed in that document shortly before (the page's
  // document record); otherwise refused, which the page sees as a NotAllowedError. A read waits
  // for the clipboard's owner without holding the event loop.
  Q_INVOKABLE void read_clipboard(const QString& key, const QString& id);
  Q_INVOKABLE void write_clipboard(const QString& key, const QString& id, const QString& text);

 signals:
  // The answer to the call with this id: ok with the JSON text of the result, or the refusal text.
  void answered(const QString& id, bool ok, const QString& payload);
  // Calls the document's handler with the JSON text payload; an empty payload forgets the handler.
  void delivered(const QString& document, double handler, const QString& payload);

 private:
  // Whether the document behind call id may use the clipboard now; nothing for a dropped request.
  // An empty text when it may, the refusal's text when it may not.
  std::optional<QString> clipboard_refusal(const QString& key, const QString& id);

  QtApp* app_;
  commands::PageBridge& bridge_;
  QWebEnginePage* page_;
  std::string window_label_;
};

// Gives page the bridge: a web channel with the page's endpoint, and the bridge script, which
// runs in the main frame of every document before the document's own scripts. Frames inside a
// page get no bridge. When the page's renderer ends, the bridge learns that its pages are gone.
void install_page_bridge(QtApp* app, commands::PageBridge& bridge, QWebEnginePage* page, const std::string& window_label);

}  // namespace quillomar::shell::qt
