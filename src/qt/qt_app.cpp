// SPDX-License-Identifier: MIT
#include "qt/qt_app.h"

#include <QApplication>
#include <utility>
#include <QSystemTrayIcon>
#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "qt/crash_recovery.h"
#include "qt/desktop_minimizing.h"
#include "qt/desktop_focus.h"
#include "qt/engine_reach.h"
#include "qt/gui_thread.h"
#include "qt/program_tray.h"
#include "qt/unresponsive_page_question.h"
#include "qt/web_page.h"

namespace quillomar::shell::qt {

// Keeps the application's windows by label and lets handles on other threads act on them. A handle
// holds the application and a label, not a window: its operations send a closure to the event-loop
// thread, which looks the label up there, so a window deleted in the meantime is not touched.
// Changes go through request, yes-or-no questions through query, and checks that finish later
// report to a callback. The mutex guards the map alone, not the windows in it.
void QtApp::add_window(const std::string& label, MainWindow* window) {
  std::lock_guard lock(mutex_);
  windows_[label] = window;
}

// An entry outlives its window: the guarded pointer turns null on deletion, so finding the label
// is not enough. The answer can be out of date once the lock is released.
bool QtApp::has_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it != windows_.end() && it->second;
}

MainWindow* QtApp::find_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.data();
}

std::vector<std::string> QtApp::window_labels() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, window] : windows_) {
    if (window) labels.push_back(label);
  }
  return labels;
}

void QtApp::close_all_windows() {
  std::map<std::string, QPointer<MainWindow>> windows;
  {
    std::lock_guard lock(mutex_);
    // Emptied under the lock but deleted outside it: the mutex is not recursive, so a window's
    // destructor that looked up a label here would otherwise deadlock. From here on, lookups find
    // no window.
    windows.swap(windows_);
  }
  for (auto& [label, window] : windows) delete window.data();
}

// Success means the window existed at the first check, not that the action ran: the window may go
// before the closure looks it up again, and then nothing happens.
template <class Action>
Status QtWindow::request(Action action) {
  if (!app_->has_window(label_)) return Error{"window " + label_ + " not found"};
  // Copies the application pointer and the label instead of capturing this, so the closure does
  // not depend on the handle still existing.
  run_on_gui(app_, [app = app_, label = label_, action] {
    if (MainWindow* window = app->find_window(label)) action(*window);
  });
  return {};
}

// The optional keeps "no window" apart from "no": a hidden window gives is_visible an optional
// holding false, which passes the test below and is returned as false, while an empty one becomes
// the error.
template <class Query>
Result<bool> QtWindow::query(Query query) {
  auto answer = ask_gui(app_, [app = app_, label = label_, query]() -> std::optional<bool> {
    MainWindow* window = app->find_window(label);
    if (!window) return std::nullopt;
    return query(*window);
  });
  if (!answer) return Error{"window " + label_ + " not found"};
  return *answer;
}

Status QtWindow::unminimize() {
  return request([](MainWindow& w) {
    // Clears the minimized bit alone, so a window that was maximized comes back maximized: 1|2
    // becomes 2.
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
  });
}

Status QtWindow::show() {
  return request([](MainWindow& w) {
    w.show();
    // Showing a window that is already visible does not restack it, so it is raised as well.
    w.raise();
  });
}

Status QtWindow::hide() {
  return request([](MainWindow& w) { w.hide(); });
}

Status QtWindow::set_focus() {
  return request([](MainWindow& w) {
    w.raise();
    w.activateWindow();
  });
}

Result<bool> QtWindow::is_visible() {
  return query([](MainWindow& w) { return w.isVisible(); });
}

Result<bool> QtWindow::is_focused() {
  return query([](MainWindow& w) { return is_active_on_desktop(w); });
}

Status QtWindow::minimize() {
  return request([](MainWindow& w) { w.showMinimized(); });
}

Result<bool> QtWindow::desktop_can_minimize() {
  // The window is not used, but going through query still gives an error once it is gone.
  return query([](MainWindow&) { return desktop_minimizes_windows(); });
}

Result<bool> QtWindow::desktop_has_tray() {
  // Asked anew each time: a tray host may come and go while the application runs.
  // The program's own StatusNotifierItem, taken by a watcher, is a tray Qt does not know of.
  return query([app = app_](MainWindow&) {
    for (const QtTray* tray : app->findChildren<QtTray*>(Qt::FindDirectChildrenOnly)) {
      if (tray->item_shown()) return true;
    }
    return QSystemTrayIcon::isSystemTrayAvailable();
  });
}

Status QtWindow::set_zoom_factor(double factor) {
  return request([factor](MainWindow& w) { w.set_zoom_factor(factor); });
}

Status QtWindow::show_brief_overlay(std::string text) {
  return request([text = QString::fromStdString(text)](MainWindow& w) { w.show_brief_overlay(text); });
}

Status QtWindow::navigate(const config::Url& url) {
  QUrl target(QString::fromStdString(url.text));
  if (!target.isValid()) return Error{"invalid address " + url.text};
  return request([target](MainWindow& w) { w.view()->setUrl(target); });
}

Result<bool> QtWindow::is_on_page(const config::Url& url) {
  const QUrl target(QString::fromStdString(url.text));
  return query([target](MainWindow& w) {
    // A page of another class gives a null cast and so the answer false, not an error.
    auto* page = qobject_cast<WebPage*>(w.view()->page());
    return page && page->is_on(target);
  });
}

void QtWindow::check_page_answers(std::chrono::milliseconds deadline, std::function<void(Result<PageAnswer>)> done) {
  run_on_gui(app_, [app = app_, label = label_, deadline, done = std::move(done)] {
    MainWindow* window = app->find_window(label);
    if (!window) return done(Error{"no window " + label});
    // Whichever comes first, the page's answer or the deadline, is the only one told.
    auto settled = std::make_shared<bool>(false);
    auto settle = [settled, done](PageAnswer answer) {
      // The flag is shared by the copies of this closure in both callbacks. With an answer at 200
      // ms and a deadline of 5000 ms, the first call finds false and reports; the timer's call
      // finds true and returns.
      if (std::exchange(*settled, true)) return;
      done(answer);
    };
    // The page may be deleted before the deadline; the pointer then reads null and both state
    // checks are skipped.
    QPointer<QWebEnginePage> page = window->view()->page();
    // The script's result is ignored; that the callback runs is the answer. The separate world
    // keeps the page's own scripts out of it.
    page->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld,
                        [settle](const QVariant&) { settle(PageAnswer::Answered); });
    // A page in a dialog of its own, or on its way to a new document, does not answer either, and
    // has no fault: what it is doing at the deadline is told instead of its silence.
    QTimer::singleShot(deadline, app, [settle, page] {
      auto* web_page = qobject_cast<WebPage*>(page.data());
      if (web_page && web_page->in_dialog()) return settle(PageAnswer::InDialog);
      if (web_page && web_page->is_loading()) return settle(PageAnswer::Loading);
      settle(PageAnswer::Silent);
    });
  });
}

void QtWindow::ask_wait_or_reload(std::function<void(bool reload)> done) {
  run_on_gui(app_, [app = app_, label = label_, done = std::move(done)] {
    MainWindow* window = app->find_window(label);
    // Without a window there is nobody to ask, and the caller is told not to reload.
    if (!window) return done(false);
    UnresponsivePageQuestion::ask(window, window->view()->page(), done);
  });
}

Status QtWindow::restart_page(const config::Url& url) {
  QUrl target(QString::fromStdString(url.text));
  if (!target.isValid()) return Error{"invalid address " + url.text};
  return request([target](MainWindow& w) {
    if (auto* recovery = w.view()->page()->findChild<CrashRecovery*>()) {
      recovery->restart(target);
    } else {
      w.view()->setUrl(target);
    }
  });
}

std::shared_ptr<Window> QtAppHandle::get_window(std::string_view label) {
  std::string name(label);
  if (!app_->has_window(name)) return nullptr;
  return std::make_shared<QtWindow>(app_, std::move(name));
}

void QtAppHandle::post(std::function<void()> task) {
  // Queued even when called on the event-loop thread, so the task never runs inside post itself.
  QMetaObject::invokeMethod(app_, std::move(task), Qt::QueuedConnection);
}

void QtAppHandle::check_engine_reaches(const config::Url& url, std::chrono::milliseconds limit,
                                       std::function<void(Result<EngineReach>)> done) {
  QUrl target(QString::fromStdString(url.text));
  // This error reaches the callback on the caller's own thread, before anything is handed over.
  if (!target.isValid()) return done(Error{"invalid address " + url.text});
  run_on_gui(app_, [app = app_, target, limit, done = std::move(done)] {
    if (!app->profile) return done(Error{"the web engine has not started"});
    auto* check = app->profile->findChild<EngineReachCheck*>(QString(), Qt::FindDirectChildrenOnly);
    // Made on first use as the profile's child, so later calls find the same object and it is
    // deleted with the profile.
    if (!check) check = new EngineReachCheck(app->profile);
    check->check(target, limit, done);
  });
}

void QtAppHandle::exit(int status) {
  run_on_gui(app_, [status] { QCoreApplication::exit(status); });
}

Status QtAppHandle::show_notice(Notice notice) {
  run_on_gui(app_, [app = app_, notice = std::move(notice)] {
    // Until user_notices is set, a notice is dropped, though the caller still gets success.
    if (!app->user_notices) return;
    app->user_notices->tell({QString::fromStdString(notice.title), QString::fromStdString(notice.body), notice.failure,
                             {}});
  });
  return {};
}

}  // namespace quillomar::shell::qt
