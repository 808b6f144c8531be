// SPDX-License-Identifier: MIT
// Whether the desktop minimizes a window when asked and leaves the user a way back to it.
#pragma once

namespace quillomar::shell::qt {

// In an X11 session the window manager is asked, and the ones users run give minimized windows
// back through their taskbar or window list. In a Wayland session (also for an X11 client of it)
// the compositor never tells whether it minimized a window, and tiling ones (sway and its kind)
// ignore the request: only the desktops whose shell lists or shows minimized windows (GNOME, KDE
// Plasma and the other full desktops, named by XDG_CURRENT_DESKTOP) count as minimizing. Other
// platforms minimize. Event-loop thread.
bool desktop_minimizes_windows();

}  // namespace quillomar::shell::qt
