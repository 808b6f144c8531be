// SPDX-License-Identifier: MIT
// How a Qt tray icon's activations read as tray events, the same for the program's own tray icon
// and for the ones pages make.
#pragma once

#include <QSystemTrayIcon>
#include <optional>

#include "shell/program_tray.h"

namespace quillomar::shell::qt {

// The click that Qt reports as reason on icon, with the pointer's and the icon's place; nothing
// for an activation that is no click. Qt reports a left click as one activation, which reads as
// the button's release.
std::optional<TrayEvent> tray_click(QSystemTrayIcon::ActivationReason reason, const QSystemTrayIcon& icon);

}  // namespace quillomar::shell::qt
