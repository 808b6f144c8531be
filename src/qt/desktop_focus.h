// SPDX-License-Identifier: MIT
// Whether a window is the one the desktop shows as active, as the user sees it.
#pragma once

class QWidget;

namespace quillomar::shell::qt {

// On X11 the window manager's own answer (_NET_ACTIVE_WINDOW on the root window) is taken rather
// than Qt's: a window shown while a popup holds the keyboard (the tray menu, which a left click on
// the tray icon also opens) stays inactive to Qt after the popup is dismissed, although the
// desktop shows it focused; asked of Qt, every other tray click missed. Elsewhere, or when the
// window manager does not keep that property, Qt's answer. A hidden or minimized window is never
// active. Event-loop thread.
bool is_active_on_desktop(const QWidget& window);

}  // namespace quillomar::shell::qt
