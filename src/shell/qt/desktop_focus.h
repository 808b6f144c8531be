// SPDX-License-Identifier: MIT
// Whether a window is the one the desktop shows as active, as the user sees it.
#pragma once

class QWidget;

namespace quillomar::shell::qt {

// On X11 the window manager's own answer (_NET_ACTIVE_WINDOW on the root window) is taken rather
// than Qt's: Qt's record of the active window is not updated while a popup (such as the tray
// menu, which a left click on the tray icon opens) holds the keyboard, so a window shown in that
// time counts as inactive to Qt although the desktop shows it focused. Elsewhere, or when the
// window manager does not keep that property, Qt's answer. Event-loop thread.
bool is_active_on_desktop(const QWidget& window);

}  // namespace quillomar::shell::qt
