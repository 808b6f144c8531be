// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "appearance/color_scheme.h"
#include "shell/shell.h"

class QWebEngineProfile;
class QWebEngineView;

namespace quillomar::shell::qt {

class BriefOverlay;

// A top-level window that holds one web view. It is made and shown before the web engine starts,
// filled with the background colour its page will have, and gets its view once the engine runs.
// A close request is offered to on_close first, which answers whether the window may close.
// The engine's own zoom (Ctrl and the mouse wheel, a touchpad pinch) is off: those gestures go to
// on_zoom_gesture instead, and the page shows at the factor set_zoom_factor gave last.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(QColor background, std::function<bool()> on_close);
  // Makes the web view on profile and puts it in the window; once only.
  void attach_view(QWebEngineProfile* profile);
  // Null until attach_view.
  QWebEngineView* view() const { return view_; }
  // Where the zoom gestures over this window go, on the event-loop thread.
  void on_zoom_gesture(std::function<void(const ZoomGesture&)> handler) { on_zoom_gesture_ = std::move(handler); }
  // The page's zoom factor from now on, for the page shown and every later one (the engine keeps
  // a zoom per site and would give each new site its own).
  void set_zoom_factor(double factor);
  // A short text over the page (BriefOverlay).
  void show_brief_overlay(const QString& text);
  // Fills the window, and the view until its page has drawn, with background from now on.
  void set_background(QColor background);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QColor background_;
  bool take_zoom_gesture(QObject* watched, QEvent* event);
  void keep_zoom_factor();

  QWebEngineView* view_ = nullptr;
  std::function<bool()> on_close_;
  std::function<void(const ZoomGesture&)> on_zoom_gesture_;
  double zoom_factor_ = 1.0;
  BriefOverlay* overlay_ = nullptr;  // made on first use
};

// The platform pages' background in the colour scheme the pages are given (the settings portal's
// answer), so the window before the page and the page itself agree.
QColor page_background(appearance::ColorScheme scheme);

}  // namespace quillomar::shell::qt
