// SPDX-License-Identifier: MIT
#include "shell/window_lifecycle.h"

namespace quillomar::shell {

void on_window_event(shell::Window& window, shell::WindowEvent& event) {
  if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
  event.prevent_close();
  hide_main_window(window);
}

void reveal_main_window(shell::Window& window) {
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
}

void hide_main_window(shell::Window& window) { (void)window.hide(); }

}  // namespace quillomar::shell
