// SPDX-License-Identifier: MIT
#include "qt/qt_desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWebEnginePage>

#include "qt/qt_app.h"

namespace quillomar::shell::qt {
namespace {

// Answers the core commands by reading the live Qt windows, screens and cursor at the moment of
// the call. Windows are looked up again by label through app_ on every request, and a label that
// finds none gives an empty answer or false. The exception to this statelessness is devtools_,
// shared by toggle_devtools and close_devtools: its QPointers turn null when a tools window is
// deleted, which is how a closed window is told from an open one.
Position position_of(QPoint p) { return {p.x(), p.y()}; }
Size size_of(QSize s) { return {s.width(), s.height()}; }

// Geometry is in Qt's device-independent pixels, with the ratio reported beside it and not
// applied: a 3840 x 2160 panel at ratio 2 gives 1920 x 1080 and 2.
commands::MonitorFacts monitor_of(const QScreen* screen) {
  return {screen->name().toStdString(), position_of(screen->geometry().topLeft()),
          size_of(screen->geometry().size()), screen->devicePixelRatio()};
}

// Whether the window offers a button of this kind: by default every one; with customized hints
// only those that are set.
bool offers(const QWidget& w, Qt::WindowType button) {
  const Qt::WindowFlags flags = w.windowFlags();
  return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(button);
}

}  // namespace

std::vector<std::string> QtDesktop::window_labels() { return app_->window_labels(); }

std::optional<commands::WindowFacts> QtDesktop::window(std::string_view label) {
  MainWindow* w = app_->find_window(std::string(label));
  if (!w) return std::nullopt;
  commands::WindowFacts f;
  f.title = w->windowTitle().toStdString();
  f.scale_factor = w->devicePixelRatioF();
  // geometry() leaves out the window frame, frameGeometry() includes it.
  f.inner_position = position_of(w->geometry().topLeft());
  f.inner_size = size_of(w->geometry().size());
  f.outer_position = position_of(w->frameGeometry().topLeft());
  f.outer_size = size_of(w->frameGeometry().size());
  f.fullscreen = w->isFullScreen();
  f.minimized = w->isMinimized();
  f.maximized = w->isMaximized();
  f.focused = w->isActiveWindow();
  f.decorated = !w->windowFlags().testFlag(Qt::FramelessWindowHint);
  // Qt expresses a fixed size as equal minimum and maximum; a difference in one dimension is
  // enough to count as resizable.
  f.resizable = w->minimumSize() != w->maximumSize();
  f.maximizable = f.resizable && offers(*w, Qt::WindowMaximizeButtonHint);
  f.minimizable = offers(*w, Qt::WindowMinimizeButtonHint);
  f.closable = offers(*w, Qt::WindowCloseButtonHint);
  f.visible = w->isVisible();
  f.enabled = w->isEnabled();
  f.always_on_top = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  // The toolkit has no notion of a colour scheme here; the palette's window colour tells it.
  f.theme = QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light";
  return f;
}

std::vector<commands::MonitorFacts> QtDesktop::monitors() {
  std::vector<commands::MonitorFacts> all;
  const QScreen* primary = QGuiApplication::primaryScreen();
  // The primary screen goes first, and the loop skips it so that it is not listed twice.
  if (primary) all.push_back(monitor_of(primary));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) all.push_back(monitor_of(screen));
  }
  return all;
}

Position QtDesktop::cursor_position() { return position_of(QCursor::pos()); }

std::vector<commands::WebviewFacts> QtDesktop::webviews() {
  std::vector<commands::WebviewFacts> all;
  for (const std::string& label : app_->window_labels()) {
    MainWindow* w = app_->find_window(label);
    if (!w) continue;
    // A window holds one view, so its label names both. The position is the view's offset inside
    // the window, not on the screen.
    all.push_back({label, label, position_of(w->view()->mapTo(w, QPoint(0, 0))), size_of(w->view()->size())});
  }
  return all;
}

// The XOR flips the maximized bit alone, so a minimized or full-screen bit in the same state is
// kept.
bool QtDesktop::toggle_maximized(std::string_view window_label) {
  MainWindow* w = app_->find_window(std::string(window_label));
  if (!w) return false;
  // A window state change does not show a hidden window.
  w->setWindowState(w->windowState() ^ Qt::WindowMaximized);
  return true;
}

bool QtDesktop::toggle_devtools(std::string_view webview_label) {
  const std::string label(webview_label);
  MainWindow* w = app_->find_window(label);
  if (!w) return false;
  // A first request creates a null entry here; the reference then stores the new window in the
  // map.
  QPointer<QWebEngineView>& tools = devtools_[label];
  if (tools) {
    // Deleting nulls the entry, so the next call opens the tools again.
    delete tools.data();
    return true;
  }
  QWebEnginePage* inspected = w->view()->page();
  tools = new QWebEngineView();
  // Closing the window by hand deletes it too, and so leaves the same null entry as a toggle.
  tools->setAttribute(Qt::WA_DeleteOnClose);
  tools->setPage(new QWebEnginePage(inspected->profile(), tools));
  inspected->setDevToolsPage(tools->page());
  tools->setWindowTitle(w->windowTitle() + " developer tools");
  tools->resize(1000, 700);
  tools->show();
  return true;
}

void QtDesktop::close_devtools() {
  // Deleting null does nothing, so entries of tools closed earlier need no check.
  for (auto& [label, tools] : devtools_) delete tools.data();
  devtools_.clear();
}

}  // namespace quillomar::shell::qt
