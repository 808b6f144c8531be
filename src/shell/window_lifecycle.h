// SPDX-License-Identifier: MIT
#pragma once

#include "config/context.h"
#include "shell/shell.h"

namespace quillomar::shell {

// The application's only window-event handler: a close request puts the window away instead
// (put_away_main_window), so the window, its web view and its page live until the process ends.
// On a desktop with neither a tray nor a way back to a minimized window (a tiling compositor
// without a tray), the window could only stay where it is: the close ends the application with
// status 0, as closing a window without a tray does. Every other event is ignored.
void on_window_event(shell::Window& window, shell::WindowEvent& event);

// Brings the window back in front of the user: unminimize, then show, then set focus (the shell
// only focuses a shown, unminimized window). Each error is discarded and does not stop the next
// request. Does not wait for the requests to be carried out. Any thread.
void reveal_main_window(shell::Window& window);

// Makes the window invisible without closing it; an error is discarded. Any thread.
void hide_main_window(shell::Window& window);

// Hides the window when it is shown and has the focus; otherwise (hidden, minimized, or behind
// other windows) brings it forward with reveal_main_window. A query that fails counts as false.
// What a tray click and the desktop-wide key do. Any thread.
void toggle_main_window(shell::Window& window);

// Hides the window into the tray. On a desktop that offers no tray at this moment a hidden window
// could not be found again, so it is minimized instead and the taskbar brings it back. When the
// desktop cannot say, it is hidden. Errors are discarded. Any thread.
void put_away_main_window(shell::Window& window);

// Makes the context's main window start hidden (--hidden): it is created but not shown.
void start_main_window_hidden(config::Context& context);

// After a hidden start: on a desktop without a tray the window is shown minimized, so that it
// can be found in the taskbar, or shown where the desktop cannot minimize it either. Event-loop
// thread.
void settle_hidden_start(shell::AppHandle& app);

}  // namespace quillomar::shell
