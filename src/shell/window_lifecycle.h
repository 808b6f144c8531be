// SPDX-License-Identifier: MIT
#pragma once

#include "shell/shell.h"

namespace quillomar::shell {

// The application's only window-event handler: a close request hides the window instead, so the
// window, its web view and its page live until the process ends. Every other event is ignored.
void on_window_event(shell::Window& window, shell::WindowEvent& event);

// Brings the window back in front of the user: unminimize, then show, then set focus (the shell
// only focuses a shown, unminimized window). Each error is discarded and does not stop the next
// request. Does not wait for the requests to be carried out. Any thread.
void reveal_main_window(shell::Window& window);

// Makes the window invisible without closing it; an error is discarded. Any thread.
void hide_main_window(shell::Window& window);

}  // namespace quillomar::shell
