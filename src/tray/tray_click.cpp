// SPDX-License-Identifier: MIT
#include "config/settings.h"
#include "shell/window_lifecycle.h"
#include "tray/tray.h"

namespace quillomar::tray {

void on_tray_event(shell::TrayIcon& tray, const shell::TrayEvent& event) {
  using Event = shell::TrayEvent;
  if (event.kind != Event::Kind::Click || event.button != Event::Button::Left ||
      event.button_state != Event::ButtonState::Up) {
    return;
  }
  auto app = tray.app();
  if (!app) return;
  auto window = app->get_window(config::kMainWindowLabel);
  if (!window) return;

  // A click that answered a balloon means "show me": the balloon's own click has just revealed
  // the window, which a toggle would hide again.
  if (event.answers_balloon) {
    shell::reveal_main_window(*window);
    return;
  }
  // Hidden, minimized, or behind other windows: brought forward rather than hidden.
  shell::toggle_main_window(*window);
}

}  // namespace quillomar::tray
