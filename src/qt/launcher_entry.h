// SPDX-License-Identifier: MIT
// The launcher's badge through the com.canonical.Unity.LauncherEntry signal, which Ubuntu's dock,
// Dash to Dock and Plasma's task manager read.
#pragma once

#include <QString>

#include "unread/unread_count.h"

namespace quillomar::shell::qt {

// Sends Update for the desktop entry desktop_file_id ("io.quillomar.desktop.desktop") with the
// count, visible only for a count above 0. Sent on the program's own session-bus connection,
// which lives as long as the program: docks drop the badge when its sender leaves the bus.
// Event-loop thread; does nothing without a session bus.
void send_launcher_badge(const QString& desktop_file_id, const unread::Badge& badge);

}  // namespace quillomar::shell::qt
