// SPDX-License-Identifier: MIT
// The badge on the application's dock tile (macOS); nothing elsewhere.
#pragma once

#include <QString>

namespace quillomar::shell::qt {

// Shows text on the dock tile, or a badge without text when text is empty and shown is true;
// removes it when shown is false. Event-loop thread.
void show_dock_badge(const QString& text, bool shown);

}  // namespace quillomar::shell::qt
