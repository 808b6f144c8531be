// SPDX-License-Identifier: MIT
// A window shell without a desktop, for unit tests. It records every request in one ordered log
// and keeps a simple model of each window's state. The thread that calls FakeBackend::run, or
// drain(), plays the event-loop thread.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace quillomar::testing {

struct FakeWindowState {
  bool visible = true;
  bool minimized = false;
  bool focused = true;
  std::string url;
  double zoom_factor = 1.0;
};

class FakeShell : public std::enable_shared_from_this<FakeShell> {
 public:
  // Failure injection.
  bool fail_requests = false;    // unminimize, show, hide, set_focus answer an Error
  bool fail_queries = false;     // is_visible, is_focused answer an Error
  bool fail_navigation = false;  // navigate answers an Error (and navigates nothing)
  bool fail_build = false;       // FakeBackend::run answers an Error instead of running
  // Windows of the context are not created when false (a configuration without them).
  bool create_configured_windows = true;
  // The menu item, menu or tray icon creation whose log entry equals this answers an Error:
  // "menu_item.create <id>", "menu.create" or "tray_icon.create".
  std::string fail_creation;
  bool fail_check_state = false;  // MenuItem::is_checked answers an Error
  // What Window::desktop_has_tray answers; nothing: an Error.
  std::optional<bool> tray_host = true;
  // What Window::desktop_can_minimize answers; nothing: an Error.
  std::optional<bool> minimizes = true;

  // Called once, on the thread that makes the first menu item, before that creation is logged:
  // lets a test look at the world as it was when the tray began. Runs without the shell's lock.
  std::function<void()> before_first_menu_item;

  // What check_page_answers tells, at once: nothing set answers an Error (a shell that cannot ask).
  std::optional<shell::PageAnswer> page_answers;
  // What the user answers to ask_wait_or_reload, at once: true to reload.
  bool user_reloads = false;

  // What default_window_icon() answers; FakeBackend::run takes it from the context.
  std::optional<config::RgbaImage> window_icon;

  // What the last FakeBackend::run received.
  std::optional<shell::Builder> builder;
  std::optional<config::Context> context;

  void add_window(const std::string& label, FakeWindowState state = {});
  void remove_window(const std::string& label);
  bool has_window(const std::string& label);
  FakeWindowState window_state(const std::string& label);
  void set_window_state(const std::string& label, FakeWindowState state);
  // Models the page the window's web view shows, or is loading without a failure ("" for a load
  // that failed); navigations then move it. Without it, is_on_page answers an Error.
  void model_page(const std::string& label, std::string page);

  // Every request so far, in order, such as "main.show", "main.navigate <url>", "exit 0".
  std::vector<std::string> log();
  void clear_log();
  void record(std::string entry);

  std::shared_ptr<shell::AppHandle> handle();

  // Runs the tasks posted so far (and those they post) on the calling thread.
  void drain();
  size_t pending_tasks();
  // Drops the queued tasks unrun. They hold application handles, which hold the shell: a test ends
  // with this once its threads are stopped, so that nothing it queued keeps the shell alive.
  void discard_pending();
  // The setup step's first page choice probes on a thread of its own and posts what it found:
  // waits (at most 10 s) for that task and drops it unrun, so that it cannot keep the shell alive
  // past a test that looks only at what the setup step did before.
  void discard_first_page_choice();

  // Delivers a close request for the window to the builder's window-event handlers and closes
  // it unless one of them prevented that. Answers whether the window closed.
  bool request_close(const shell::Builder& builder, const std::string& label);

  // The main frame of the window's web view failed to load url with a network or server error:
  // delivered to the builder's load-failure handler. The window's state is left alone.
  void fail_page_load(const shell::Builder& builder, const std::string& label, const std::string& url);

  std::optional<int> exit_status();

  // Menus and tray icons made so far. Items keep their live state (the checked flag flips on
  // picks); a tray icon's options keep its menu and handlers.
  std::vector<shell::MenuItemOptions> menu_items();
  std::vector<shell::TrayIconOptions> tray_icons();
  // The ids of a menu's items, in order.
  static std::vector<std::string> item_ids(const shell::Menu& menu);

  // The user picks the item with this id in the menu of tray icon `tray`: a check item flips,
  // then the tray's menu handler gets the id. An id the menu lacks is delivered all the same.
  void pick_menu_item(const std::string& id, size_t tray = 0);
  // Delivers a tray event to the click handler of tray icon `tray`.
  void fire_tray_event(const shell::TrayEvent& event, size_t tray = 0);

 private:
  friend class FakeWindow;
  friend class FakeAppHandle;
  friend class FakeMenuItem;
  std::vector<shell::MenuItemOptions> menu_items_;
  std::vector<shell::TrayIconOptions> tray_icons_;
  std::mutex mutex_;
  std::map<std::string, FakeWindowState> windows_;
  std::map<std::string, std::string> pages_;  // of the windows whose page a test models
  std::vector<std::string> log_;
  std::deque<std::function<void()>> tasks_;
  std::optional<int> exit_status_;
};

// Runs the application on the fake shell: creates the configured windows (as shown, focused and
// on their start page, unless the test added or removed windows beforehand), runs the setup step and the settled step,
// then returns (a real shell would dispatch events until exit).
class FakeBackend : public shell::Backend {
 public:
  explicit FakeBackend(std::shared_ptr<FakeShell> shell) : shell_(std::move(shell)) {}
  shell::Status run(shell::Builder builder, config::Context context) override;

 private:
  std::shared_ptr<FakeShell> shell_;
};

}  // namespace quillomar::testing
