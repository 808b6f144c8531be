// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "appearance/color_scheme.h"

class QWebEngineProfile;
class QWebEngineView;

namespace quillomar::shell::qt {

// A top-level window that holds one web view. It is made and shown before the web engine starts,
// filled with the background colour its page will have, and gets its view once the engine runs.
// A close request is offered to on_close first, which answers whether the window may close.
// Zooming the page with Ctrl and the mouse wheel is off.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(QColor background, std::function<bool()> on_close);
  // Makes the web view on profile and puts it in the window; once only.
  void attach_view(QWebEngineProfile* profile);
  // Null until attach_view.
  QWebEngineView* view() const { return view_; }
  // Fills the window, and the view until its page has drawn, with background from now on.
  void set_background(QColor background);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QColor background_;
  QWebEngineView* view_ = nullptr;
  std::function<bool()> on_close_;
};

// The platform pages' background in the colour scheme the pages are given (the settings portal's
// answer), so the window before the page and the page itself agree.
QColor page_background(appearance::ColorScheme scheme);

}  // namespace quillomar::shell::qt
