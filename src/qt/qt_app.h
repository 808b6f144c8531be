// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWebEngineProfile>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qt/main_window.h"
#include "qt/user_notice.h"
#include "shell/shell.h"

namespace quillomar::shell::qt {


// The running application's shell state; lives on the event-loop thread. Window handles and the
// application handle reach it from any thread.
class QtApp : public QObject {
  Q_OBJECT
 public:
  explicit QtApp(Builder builder) : builder_(std::move(builder)) {}

  const Builder& builder() const { return builder_; }
  // Set once before the event loop starts; read-only afterwards.
  std::optional<config::RgbaImage> default_window_icon;
  // The windows' web profile, once the engine has started; event-loop thread only.
  QPointer<QWebEngineProfile> profile;
  void add_window(const std::string& label, MainWindow* window);
  // Any thread: whether the window exists at this moment.
  bool has_window(const std::string& label);
  // Event-loop thread only, where windows are made and deleted; nullptr when there is no such
  // window.
  MainWindow* find_window(const std::string& label);
  // Any thread; the labels of the windows that still exist, in label order.
  std::vector<std::string> window_labels();
  void close_all_windows();
  // Set once before the setup step runs; the program's notices go through it.
  QPointer<UserNotices> user_notices;

 Q_SIGNALS:
  // A tray icon of the program is shown; balloon notices go to the latest one.
  void tray_icon_created(QSystemTrayIcon* icon);

 private:
  Builder builder_;
  std::mutex mutex_;  // guards windows_, which other threads look up
  std::map<std::string, QPointer<MainWindow>> windows_;
};

// A window handle by label: every request looks the window up again on the event-loop thread.
class QtWindow : public Window {
 public:
  QtWindow(QtApp* app, std::string label) : app_(app), label_(std::move(label)) {}

  std::string label() const override { return label_; }
  Status unminimize() override;
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Result<bool> is_visible() override;
  Result<bool> is_focused() override;
  Status minimize() override;
  Result<bool> desktop_has_tray() override;
  Result<bool> desktop_can_minimize() override;
  Status navigate(const config::Url& url) override;
  Result<bool> is_on_page(const config::Url& url) override;
  void check_page_answers(std::chrono::milliseconds deadline, std::function<void(Result<PageAnswer>)> done) override;
  void ask_wait_or_reload(std::function<void(bool reload)> done) override;
  Status restart_page(const config::Url& url) override;
  Status set_zoom_factor(double factor) override;
  Status show_brief_overlay(std::string text) override;

 private:
  template <class Action>
  Status request(Action action);
  template <class Query>
  Result<bool> query(Query query);

  QtApp* app_;
  std::string label_;
};

class QtAppHandle : public AppHandle {
 public:
  explicit QtAppHandle(QtApp* app) : app_(app) {}
  std::shared_ptr<Window> get_window(std::string_view label) override;
  void post(std::function<void()> task) override;
  void exit(int status) override;
  Status show_notice(Notice notice) override;
  // Defined with the tray, in qt/program_tray.cpp.
  Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemOptions options) override;
  Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items) override;
  Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options) override;
  std::optional<config::RgbaImage> default_window_icon() override;
  void check_engine_reaches(const config::Url& url, std::chrono::milliseconds limit,
                            std::function<void(Result<EngineReach>)> done) override;

 private:
  QtApp* app_;
};

}  // namespace quillomar::shell::qt
