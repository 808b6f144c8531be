// SPDX-License-Identifier: MIT
// Desktops other than macOS have no dock tile of the program's own: the launcher's badge goes
// through the session bus (qt/launcher_entry.h).
#include "qt/dock_badge.h"

namespace quillomar::shell::qt {

void show_dock_badge(const QString&, bool) {}

}  // namespace quillomar::shell::qt
