// SPDX-License-Identifier: MIT
#include "support/fake_shell.h"

namespace quillomar::testing {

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
    return request("hide", [](FakeWindowState& s) { s.visible = s.focused = false; });
  }
  shell::Status set_focus() override {
    return request("set_focus", [](FakeWindowState& s) { s.focused = s.visible && !s.minimized; });
  }
  shell::Result<bool> is_visible() override {
    return query([](const FakeWindowState& s) { return s.visible; });
  }
  shell::Result<bool> is_focused() override {
    return query([](const FakeWindowState& s) { return s.focused; });
  }
  shell::Result<bool> is_minimized() override {
    return query([](const FakeWindowState& s) { return s.minimized; });
  }
  shell::Status navigate(const config::Url& url) override {
    std::lock_guard lock(shell_->mutex_);
    shell_->log_.push_back(label_ + ".navigate " + url.text);
    auto it = shell_->windows_.find(label_);
    if (it == shell_->windows_.end()) return shell::Error{"no window " + label_};
    if (shell_->fail_navigation) return shell::Error{"navigation not delivered"};
    it->second.url = url.text;
    return {};
  }

 private:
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

class FakeAppHandle : public shell::AppHandle {
 public:
  explicit FakeAppHandle(std::shared_ptr<FakeShell> shell) : shell_(std::move(shell)) {}

  std::shared_ptr<shell::Window> get_window(std::string_view label) override {
    std::string name(label);
    if (!shell_->has_window(name)) return nullptr;
    return std::make_shared<FakeWindow>(shell_, name);
  }
  void post(std::function<void()> task) override {
    std::lock_guard lock(shell_->mutex_);
    shell_->tasks_.push_back(std::move(task));
  }
  void exit(int status) override {
    std::lock_guard lock(shell_->mutex_);
    shell_->log_.push_back("exit " + std::to_string(status));
    shell_->exit_status_ = status;
  }

 private:
  std::shared_ptr<FakeShell> shell_;
};

void FakeShell::add_window(const std::string& label, FakeWindowState state) {
  std::lock_guard lock(mutex_);
  windows_[label] = std::move(state);
}

void FakeShell::remove_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

bool FakeShell::has_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  return windows_.count(label) > 0;
}

FakeWindowState FakeShell::window_state(const std::string& label) {
  std::lock_guard lock(mutex_);
  return windows_.at(label);
}

void FakeShell::set_window_state(const std::string& label, FakeWindowState state) {
  std::lock_guard lock(mutex_);
  windows_[label] = std::move(state);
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
  return std::make_shared<FakeAppHandle>(shared_from_this());
}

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

size_t FakeShell::pending_tasks() {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

bool FakeShell::request_close(const shell::Builder& builder, const std::string& label) {
  FakeWindow window(shared_from_this(), label);
  shell::WindowEvent event{shell::WindowEvent::Kind::CloseRequested};
  shell::dispatch_window_event(builder, window, event);
  if (event.close_prevented) return false;
  remove_window(label);
  return true;
}

std::optional<int> FakeShell::exit_status() {
  std::lock_guard lock(mutex_);
  return exit_status_;
}

shell::Status FakeBackend::run(shell::Builder builder_in, config::Context context_in) {
  if (shell_->fail_build) return shell::Error{"the fake shell was told to fail"};
  if (shell_->create_configured_windows) {
    for (const auto& window : context_in.windows) {
      if (!shell_->has_window(window.label)) {
        shell_->add_window(window.label, {true, false, true, config::resolve_start_page(context_in, window)});
      }
    }
  }
  shell_->builder = std::move(builder_in);
  shell_->context = std::move(context_in);
  shell_->record("setup");
  shell::run_setup_step(*shell_->builder, shell_->handle());
  return {};
}

}  // namespace quillomar::testing
