// SPDX-License-Identifier: MIT
#include "shell/shell.h"

#include "base/fatal.h"

namespace quillomar::shell {

// Every single-handler setter replaces what an earlier call stored, so the last registration wins.
// Returning the builder lets calls be chained.
Builder& Builder::command_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::window_event_handler(WindowEventHandler handler) {
  // Appended rather than replaced: each registered handler stays, and the order of registration is
  // the order dispatch_window_event runs them in.
  window_event_handlers_.push_back(std::move(handler));
  return *this;
}

Builder& Builder::load_failure_handler(LoadFailureHandler handler) {
  load_failure_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::network_return_handler(NetworkReturnHandler handler) {
  network_return_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::zoom_gesture_handler(ZoomGestureHandler handler) {
  zoom_gesture_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::settled(SettledStep step) {
  settled_ = std::move(step);
  return *this;
}

// This and the other Error defaults let a backend override only what it supports. The Error keeps
// "cannot tell" apart from a plain false, which a caller may act on.
Result<bool> Window::is_on_page(const config::Url&) { return Error{"this window shell does not tell its page"}; }
// done runs inside this call, on the caller's thread and before it returns, so a caller must have
// its state ready beforehand. The deadline plays no part.
void Window::check_page_answers(std::chrono::milliseconds, std::function<void(Result<PageAnswer>)> done) {
  done(Error{"this window shell cannot run page scripts"});
}
void Window::ask_wait_or_reload(std::function<void(bool reload)> done) { done(false); }
// The fallback ends no page process; it only passes on what navigate answers.
Status Window::restart_page(const config::Url& url) { return navigate(url); }
Status Window::set_zoom_factor(double) { return Error{"this window shell cannot zoom pages"}; }
Status Window::show_brief_overlay(std::string) { return Error{"this window shell has no overlays"}; }
Status Window::minimize() { return Error{"this window shell cannot minimize windows"}; }

// An Error here does not count as "no": the close handling in window_lifecycle.cpp ends the
// application only on a definite false, so a shell without this override never causes that.
Result<bool> Window::desktop_can_minimize() {
  return Error{"this window shell cannot tell whether the desktop minimizes windows"};
}

Result<bool> Window::desktop_has_tray() { return Error{"this window shell cannot tell whether the desktop has a tray"}; }

// Like check_page_answers, it calls done before returning and uses neither the address nor the
// limit.
void AppHandle::check_engine_reaches(const config::Url&, std::chrono::milliseconds,
                                     std::function<void(Result<EngineReach>)> done) {
  done(Error{"this window shell has no web engine to ask"});
}

Result<std::shared_ptr<MenuItem>> AppHandle::create_menu_item(MenuItemOptions) {
  return Error{"this window shell has no menus"};
}

Result<std::shared_ptr<Menu>> AppHandle::create_menu(std::vector<std::shared_ptr<MenuItem>>) {
  return Error{"this window shell has no menus"};
}

Result<std::shared_ptr<TrayIcon>> AppHandle::create_tray_icon(TrayIconOptions) {
  return Error{"this window shell has no tray"};
}

std::optional<config::RgbaImage> AppHandle::default_window_icon() { return std::nullopt; }

Status AppHandle::show_notice(Notice) { return Error{"this window shell cannot tell the user anything"}; }

Status MenuItem::set_checked(bool) { return Error{"this window shell cannot set a menu item's state"}; }

// All handlers share one event object, so a later handler sees a close_prevented or exit_status
// set by an earlier one and can overwrite the status. No handler can stop the round.
void dispatch_window_event(const Builder& builder, Window& window, WindowEvent& event) {
  for (const auto& handler : builder.window_event_handlers()) handler(window, event);
}

// The test is needed because calling an empty std::function throws std::bad_function_call; the
// other report functions and the two step runners check for the same reason.
void report_load_failure(const Builder& builder, Window& window, const std::string& url) {
  if (builder.load_failure_handler()) builder.load_failure_handler()(window, url);
}

void report_network_return(const Builder& builder, const std::shared_ptr<AppHandle>& app) {
  if (builder.network_return_handler()) builder.network_return_handler()(app);
}

void report_zoom_gesture(const Builder& builder, Window& window, const ZoomGesture& gesture) {
  if (builder.zoom_gesture_handler()) builder.zoom_gesture_handler()(window, gesture);
}

void run_setup_step(const Builder& builder, const std::shared_ptr<AppHandle>& app) {
  // Having no setup step counts as success, and start-up goes on.
  if (!builder.setup()) return;
  if (Status status = builder.setup()(app); !status) {
    base::fatal("failed to set up the Quillomar desktop application: " + status.error().description);
  }
}

void run_settled_step(const Builder& builder, const std::shared_ptr<AppHandle>& app) {
  if (builder.settled()) builder.settled()(app);
}

}  // namespace quillomar::shell
