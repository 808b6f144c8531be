// SPDX-License-Identifier: MIT
#include "shell/window_lifecycle.h"

#include "config/settings.h"

namespace quillomar::shell {

namespace {
// Declared ahead because nowhere_to_put_it needs it; the definition further down belongs to the
// same unnamed namespace.
bool desktop_lacks_tray(shell::Window& window);
// No tray, and the desktop says it ignores a minimize request or has no way back from one.
bool nowhere_to_put_it(shell::Window& window) {
  if (!desktop_lacks_tray(window)) return false;
  const shell::Result<bool> minimizes = window.desktop_can_minimize();
  // Only a definite "no" counts. If the query fails, the window is taken to be minimizable, so a
  // close minimizes it instead of ending the application.
  return minimizes && !minimizes.value();
}
}  // namespace

void on_window_event(shell::Window& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  // Set before the choice below, so the close is prevented on both paths; where there is nowhere
  // to put the window, the exit status ends the application instead.
  event.prevent_close();
  if (nowhere_to_put_it(window)) {
    event.end_application(0);
    return;
  }
  put_away_main_window(window);
}

void reveal_main_window(shell::Window& window) {
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
}

void hide_main_window(shell::Window& window) { (void)window.hide(); }

void toggle_main_window(shell::Window& window) {
  shell::Result<bool> visible = window.is_visible();
  bool focused = false;
  if (visible && visible.value()) {
    // Focus is asked only of a visible window. One that is visible but behind others gives focused
    // = false and is brought forward, not hidden.
    shell::Result<bool> answer = window.is_focused();
    focused = answer && answer.value();
  }
  if (visible && visible.value() && focused) {
    hide_main_window(window);
  } else {
    reveal_main_window(window);
  }
}

namespace {
bool desktop_lacks_tray(shell::Window& window) {
  const shell::Result<bool> tray = window.desktop_has_tray();
  // True only for a definite "no tray"; an Error gives false, and callers then hide the window as
  // if a tray existed.
  return tray && !tray.value();
}
}  // namespace

void put_away_main_window(shell::Window& window) {
  if (desktop_lacks_tray(window)) {
    (void)window.minimize();
  } else {
    hide_main_window(window);
  }
}

// Changes only the configuration, so it has an effect only before the windows are created from it.
void start_main_window_hidden(config::Context& context) {
  for (config::WindowConfig& window : context.windows) {
    if (window.label == config::kMainWindowLabel) window.visible = false;
  }
}

void settle_hidden_start(shell::AppHandle& app) {
  const std::shared_ptr<shell::Window> window = app.get_window(config::kMainWindowLabel);
  // With a tray, or when the desktop cannot tell, the window stays hidden.
  if (!window || !desktop_lacks_tray(*window)) return;
  if (nowhere_to_put_it(*window)) {
    reveal_main_window(*window);
  } else {
    (void)window->minimize();
  }
}

}  // namespace quillomar::shell
