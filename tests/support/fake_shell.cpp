// SPDX-License-Identifier: MIT
#include "support/fake_shell.h"

#include <chrono>
#include <thread>
#include <utility>

namespace quillomar::testing {

// Plays a desktop shell with plain data. FakeShell holds the windows, pages, menu items, tray
// options, posted tasks and a log; the window, menu, tray and app objects are thin views the
// program calls, which read or change that data under the shell's mutex_. A test then reads the
// data back, raises events through FakeShell, or runs posted tasks with drain. Handlers and tasks
// run with mutex_ free, since they may call the shell again. FakeBackend::run fills the shell,
// runs the setup and settled steps and returns without an event loop.
class FakeWindow : public shell::Window {
 public:
  FakeWindow(std::shared_ptr<FakeShell> shell, std::string label)
      : shell_(std::move(shell)), label_(std::move(label)) {}

  std::string label() const override { return label_; }

  shell::Status unminimize() override {
    return request("unminimize", [](FakeWindowState& s) { s.minimized = false; });
  }
  shell::Status show() override {
    return request("show", [](FakeWindowState& s) { s.visible = true; });
  }
  shell::Status hide() override {
    // minimized stays as it was, so a window hidden while minimized needs unminimize as well as
    // show before it can take the focus.
    return request("hide", [](FakeWindowState& s) { s.visible = s.focused = false; });
  }
  shell::Status set_focus() override {
    // On a hidden or minimized window this succeeds but leaves it unfocused, so the order of the
    // program's calls matters: unminimize and show come before set_focus.
    return request("set_focus", [](FakeWindowState& s) { s.focused = s.visible && !s.minimized; });
  }
  shell::Status minimize() override {
    return request("minimize", [](FakeWindowState& s) {
      // A minimized window counts as visible here, so is_visible alone does not tell whether the
      // user can see it.
      s.visible = s.minimized = true;
      s.focused = false;
    });
  }
  shell::Result<bool> desktop_has_tray() override {
    std::lock_guard lock(shell_->mutex_);
    // An unset tray_host plays a desktop that cannot tell, which is an error and not a "no".
    if (!shell_->tray_host) return shell::Error{"the desktop does not say"};
    return *shell_->tray_host;
  }
  shell::Result<bool> desktop_can_minimize() override {
    std::lock_guard lock(shell_->mutex_);
    if (!shell_->minimizes) return shell::Error{"the desktop does not say"};
    return *shell_->minimizes;
  }
  shell::Result<bool> is_visible() override {
    return query([](const FakeWindowState& s) { return s.visible; });
  }
  shell::Result<bool> is_focused() override {
    return query([](const FakeWindowState& s) { return s.focused; });
  }
  shell::Result<bool> is_on_page(const config::Url& url) override {
    std::lock_guard lock(shell_->mutex_);
    auto it = shell_->windows_.find(label_);
    if (it == shell_->windows_.end()) return shell::Error{"no window " + label_};
    auto page = shell_->pages_.find(label_);
    // A window without a page from model_page gives an error, not false, so callers meet the case
    // where the page is unknown.
    if (page == shell_->pages_.end()) return shell::Error{"the page is not modelled"};
    return page->second == url.text;
  }
  void check_page_answers(std::chrono::milliseconds,
                          std::function<void(shell::Result<shell::PageAnswer>)> done) override {
    // Copied out under the lock so that done runs after it is released. The time limit is not
    // used: done is called before this method returns.
    std::optional<shell::PageAnswer> answers;
    {
      std::lock_guard lock(shell_->mutex_);
      shell_->log_.push_back(label_ + ".check_page_answers");
      answers = shell_->page_answers;
    }
    if (answers) return done(*answers);
    done(shell::Error{"the page's answers are not modelled"});
  }
  void ask_wait_or_reload(std::function<void(bool reload)> done) override {
    // The user's choice is the preset user_reloads, given to done at once with no dialog.
    bool reload;
    {
      std::lock_guard lock(shell_->mutex_);
      shell_->log_.push_back(label_ + ".ask_wait_or_reload");
      reload = shell_->user_reloads;
    }
    done(reload);
  }
  shell::Status restart_page(const config::Url& url) override { return load(url, ".restart_page "); }
  shell::Status navigate(const config::Url& url) override { return load(url, ".navigate "); }
  // Adding a half before the cast rounds to the nearest whole number: two thirds gives 66.67,
  // logged as 67%, where the cast alone would give 66%.
  shell::Status set_zoom_factor(double factor) override {
    // Whole percentages, so a log entry reads "main.set_zoom_factor 110%".
    return request("set_zoom_factor " + std::to_string(static_cast<int>(factor * 100 + 0.5)) + "%",
                   [factor](FakeWindowState& s) { s.zoom_factor = factor; });
  }
  shell::Status show_brief_overlay(std::string text) override {
    return request("show_brief_overlay " + text, [](FakeWindowState&) {});
  }

 private:
  shell::Status load(const config::Url& url, const char* how) {
    std::lock_guard lock(shell_->mutex_);
    // Logged before the checks, so a load that fails still shows in the log.
    shell_->log_.push_back(label_ + how + url.text);
    auto it = shell_->windows_.find(label_);
    if (it == shell_->windows_.end()) return shell::Error{"no window " + label_};
    if (shell_->fail_navigation) return shell::Error{"navigation not delivered"};
    it->second.url = url.text;
    // Only a page that model_page has set follows the load; loading does not start the modelling
    // by itself.
    if (auto page = shell_->pages_.find(label_); page != shell_->pages_.end()) page->second = url.text;
    return {};
  }

  // Logs first, then looks up the window, then answers a failure the test asked for, and only then
  // applies change. A failed request is therefore in the log but leaves the state alone. The
  // lookup by label on each call lets a FakeWindow outlive its window and answer with an error.
  template <class Change>
  shell::Status request(const std::string& name, Change change) {
    std::lock_guard lock(shell_->mutex_);
    shell_->log_.push_back(label_ + "." + name);
    auto it = shell_->windows_.find(label_);
    if (it == shell_->windows_.end()) return shell::Error{"no window " + label_};
    if (shell_->fail_requests) return shell::Error{name + " failed"};
    change(it->second);
    return {};
  }

  // Unlike request, this logs nothing, so a test that compares the whole log need not list the
  // program's queries. read runs under the lock and must not call the shell.
  template <class Read>
  shell::Result<bool> query(Read read) {
    std::lock_guard lock(shell_->mutex_);
    auto it = shell_->windows_.find(label_);
    if (it == shell_->windows_.end()) return shell::Error{"no window " + label_};
    if (shell_->fail_queries) return shell::Error{"query failed"};
    return read(it->second);
  }

  std::shared_ptr<FakeShell> shell_;
  std::string label_;
};

class FakeMenuItem : public shell::MenuItem {
 public:
  FakeMenuItem(std::shared_ptr<FakeShell> shell, size_t index, std::string id)
      : shell_(std::move(shell)), index_(index), id_(std::move(id)) {}

  std::string id() const override { return id_; }
  shell::Result<bool> is_checked() override {
    // This strong reference keeps the shell alive while its mutex is held; the lock is declared
    // after it and so is released first.
    auto shell = shell_.lock();
    if (!shell) return shell::Error{"the shell is gone"};
    std::lock_guard lock(shell->mutex_);
    const auto& options = shell->menu_items_.at(index_);
    if (shell->fail_check_state) return shell::Error{"checked state unavailable"};
    if (options.kind != shell::MenuItemOptions::Kind::Check) return shell::Error{id_ + " is not a check item"};
    return options.checked;
  }
  shell::Status set_checked(bool checked) override {
    auto shell = shell_.lock();
    if (!shell) return shell::Error{"the shell is gone"};
    std::lock_guard lock(shell->mutex_);
    auto& options = shell->menu_items_.at(index_);
    // Refused before anything is logged, so the log holds only the check changes that took effect.
    if (options.kind != shell::MenuItemOptions::Kind::Check) return shell::Error{id_ + " is not a check item"};
    options.checked = checked;
    shell->log_.push_back(id_ + ".set_checked " + (checked ? "true" : "false"));
    return {};
  }
  size_t index() const { return index_; }

 private:
  // Weak: the shell keeps tray icons, whose menus keep their items.
  std::weak_ptr<FakeShell> shell_;
  // The item's place in the shell's menu_items_, where its check state lives. create_menu_item
  // appends there, which may move the entries in memory, so an index is kept and not a reference.
  size_t index_;
  std::string id_;
};

class FakeMenu : public shell::Menu {
 public:
  explicit FakeMenu(std::vector<std::shared_ptr<shell::MenuItem>> items) : items_(std::move(items)) {}
  std::vector<std::shared_ptr<shell::MenuItem>> items() const override { return items_; }

 private:
  std::vector<std::shared_ptr<shell::MenuItem>> items_;
};

// Carries the app handle alone. The options with the handlers stay in the shell's tray_icons_,
// where pick_menu_item and fire_tray_event find them.
class FakeTrayIcon : public shell::TrayIcon {
 public:
  explicit FakeTrayIcon(std::shared_ptr<shell::AppHandle> app) : app_(std::move(app)) {}
  std::shared_ptr<shell::AppHandle> app() override { return app_; }

 private:
  std::shared_ptr<shell::AppHandle> app_;
};

class FakeAppHandle : public shell::AppHandle {
 public:
  explicit FakeAppHandle(std::shared_ptr<FakeShell> shell) : shell_(std::move(shell)) {}

  std::shared_ptr<shell::Window> get_window(std::string_view label) override {
    std::string name(label);
    if (!shell_->has_window(name)) return nullptr;
    // A new object on each call: two windows got for one label share their state but not their
    // address.
    return std::make_shared<FakeWindow>(shell_, name);
  }
  void post(std::function<void()> task) override {
    std::lock_guard lock(shell_->mutex_);
    // Only queued: the task runs when the test calls drain, on the thread that calls it.
    shell_->tasks_.push_back(std::move(task));
  }
  shell::Status show_notice(shell::Notice notice) override {
    std::lock_guard lock(shell_->mutex_);
    shell_->log_.push_back(std::string(notice.failure ? "failure notice " : "notice ") + notice.title + ": " + notice.body);
    return {};
  }
  void exit(int status) override {
    std::lock_guard lock(shell_->mutex_);
    shell_->log_.push_back("exit " + std::to_string(status));
    // The program goes on running after this call. A second exit replaces the status, while the
    // log keeps both.
    shell_->exit_status_ = status;
  }

  shell::Result<std::shared_ptr<shell::MenuItem>> create_menu_item(shell::MenuItemOptions options) override {
    // The hook is taken out before it runs, so it runs once even if it creates menu items itself.
    // It comes before the lock because it may use the shell.
    if (auto hook = std::exchange(shell_->before_first_menu_item, nullptr)) hook();
    std::lock_guard lock(shell_->mutex_);
    if (auto failed = creation_failed("menu_item.create " + options.id)) return *failed;
    // Appended before the item is made, so the item's index is the new size less one.
    shell_->menu_items_.push_back(options);
    return std::shared_ptr<shell::MenuItem>(
        std::make_shared<FakeMenuItem>(shell_, shell_->menu_items_.size() - 1, options.id));
  }
  shell::Result<std::shared_ptr<shell::Menu>> create_menu(std::vector<std::shared_ptr<shell::MenuItem>> items) override {
    std::lock_guard lock(shell_->mutex_);
    if (auto failed = creation_failed("menu.create")) return *failed;
    return std::shared_ptr<shell::Menu>(std::make_shared<FakeMenu>(std::move(items)));
  }
  shell::Result<std::shared_ptr<shell::TrayIcon>> create_tray_icon(shell::TrayIconOptions options) override {
    std::lock_guard lock(shell_->mutex_);
    if (auto failed = creation_failed("tray_icon.create")) return *failed;
    shell_->tray_icons_.push_back(std::move(options));
    // handle() takes no lock, which is why it can be called here with mutex_ held.
    return std::shared_ptr<shell::TrayIcon>(std::make_shared<FakeTrayIcon>(shell_->handle()));
  }
  std::optional<config::RgbaImage> default_window_icon() override {
    std::lock_guard lock(shell_->mutex_);
    return shell_->window_icon;
  }

 private:
  // Logs the creation; the Error it answers when the test asked for that creation to fail.
  std::optional<shell::Error> creation_failed(const std::string& entry) {
    // The caller holds mutex_. The whole entry is compared: "menu_item.create quit" fails only
    // items with the id quit, while "tray_icon.create" fails every tray icon.
    shell_->log_.push_back(entry);
    if (shell_->fail_creation == entry) return shell::Error{entry + " failed"};
    return std::nullopt;
  }

  std::shared_ptr<FakeShell> shell_;
};

void FakeShell::add_window(const std::string& label, FakeWindowState state) {
  std::lock_guard lock(mutex_);
  windows_[label] = std::move(state);
}

void FakeShell::remove_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  // The modelled page stays, so a window added again under this label starts with the old page
  // entry.
  windows_.erase(label);
}

bool FakeShell::has_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  return windows_.count(label) > 0;
}

FakeWindowState FakeShell::window_state(const std::string& label) {
  std::lock_guard lock(mutex_);
  // A label without a window throws std::out_of_range.
  return windows_.at(label);
}

void FakeShell::set_window_state(const std::string& label, FakeWindowState state) {
  std::lock_guard lock(mutex_);
  windows_[label] = std::move(state);
}

void FakeShell::model_page(const std::string& label, std::string page) {
  std::lock_guard lock(mutex_);
  pages_[label] = std::move(page);
}

std::vector<std::string> FakeShell::log() {
  std::lock_guard lock(mutex_);
  return log_;
}

void FakeShell::clear_log() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void FakeShell::record(std::string entry) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(entry));
}

std::shared_ptr<shell::AppHandle> FakeShell::handle() {
  // Each handle shares ownership of the shell, so the shell itself must be held by a shared_ptr
  // before this is called.
  return std::make_shared<FakeAppHandle>(shared_from_this());
}

// Runs tasks in the order they were posted, each with the mutex free so that it may post more.
// Those are run in the same drain, so a task that always posts another would keep it from
// returning.
void FakeShell::drain() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

// Waits up to ten seconds for another thread to post a task, then drops the whole queue without
// running it. If none comes in time it returns all the same and reports nothing.
void FakeShell::discard_first_page_choice() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pending_tasks() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  discard_pending();
}

void FakeShell::discard_pending() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(tasks_);
  }
  // Destroyed here, outside the lock: a task may hold the last reference to something that posts.
}

size_t FakeShell::pending_tasks() {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

bool FakeShell::request_close(const shell::Builder& builder, const std::string& label) {
  FakeWindow window(shared_from_this(), label);
  shell::WindowEvent event{shell::WindowEvent::Kind::CloseRequested};
  shell::dispatch_window_event(builder, window, event);
  // Checked before close_prevented, so an exit status that a handler set is recorded even when the
  // window stays open.
  if (event.exit_status) handle()->exit(*event.exit_status);
  if (event.close_prevented) return false;
  remove_window(label);
  return true;
}

void FakeShell::fail_page_load(const shell::Builder& builder, const std::string& label, const std::string& url) {
  FakeWindow window(shared_from_this(), label);
  shell::report_load_failure(builder, window, url);
}

std::optional<int> FakeShell::exit_status() {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

std::vector<shell::MenuItemOptions> FakeShell::menu_items() {
  std::lock_guard lock(mutex_);
  return menu_items_;
}

std::vector<shell::TrayIconOptions> FakeShell::tray_icons() {
  std::lock_guard lock(mutex_);
  return tray_icons_;
}

std::vector<std::string> FakeShell::item_ids(const shell::Menu& menu) {
  std::vector<std::string> ids;
  for (const auto& item : menu.items()) ids.push_back(item->id());
  return ids;
}

void FakeShell::pick_menu_item(const std::string& id, size_t tray) {
  // A copy, so the handler may create more tray icons while these options are in use. A tray
  // number without an icon throws.
  shell::TrayIconOptions options = tray_icons().at(tray);
  if (options.menu) {
    for (const auto& item : options.menu->items()) {
      auto* fake = dynamic_cast<FakeMenuItem*>(item.get());
      if (!fake || item->id() != id) continue;
      std::lock_guard lock(mutex_);
      auto& state = menu_items_.at(fake->index());
      // Switched before on_menu is called, as a desktop does on a click, so a handler that asks
      // is_checked sees the new state.
      if (state.kind == shell::MenuItemOptions::Kind::Check) state.checked = !state.checked;
    }
  }
  record("menu_event " + id);
  // Called for an id that is not in the menu too, which lets a test send an unknown one.
  if (options.on_menu) options.on_menu(handle(), id);
}

void FakeShell::fire_tray_event(const shell::TrayEvent& event, size_t tray) {
  shell::TrayIconOptions options = tray_icons().at(tray);
  // Not the object create_tray_icon returned, but one over the same shell.
  FakeTrayIcon icon(handle());
  if (options.on_click) options.on_click(icon, event);
}

shell::Status FakeBackend::run(shell::Builder builder_in, config::Context context_in) {
  // Comes before any change, so after a failed run the shell has no new windows and no "setup"
  // entry.
  if (shell_->fail_build) return shell::Error{"the fake shell was told to fail"};
  if (shell_->create_configured_windows) {
    for (const auto& window : context_in.windows) {
      // A window the test added beforehand keeps its state and is not reset to the configured
      // start.
      if (!shell_->has_window(window.label)) {
        shell_->add_window(window.label, {true, false, true, config::resolve_start_page(context_in, window)});
      }
    }
  }
  // Kept in the shell because run returns at once: the test can still raise events with this
  // builder afterwards.
  shell_->builder = std::move(builder_in);
  // Copied before the next line moves the context away.
  shell_->window_icon = context_in.default_window_icon;
  shell_->context = std::move(context_in);
  // Recorded ahead of the steps, so what the program does in them comes after "setup" in the log.
  shell_->record("setup");
  shell::run_setup_step(*shell_->builder, shell_->handle());
  shell::run_settled_step(*shell_->builder, shell_->handle());
  return {};
}

}  // namespace quillomar::testing
