// SPDX-License-Identifier: MIT
// Reads a desktop entry as desktop environments do, with GLib's key-file reader and its argument
// parsing for Exec, so that tests check what a desktop makes of a written entry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillomar::testing {

struct DesktopEntry {
  std::map<std::string, std::string> keys;  // the [Desktop Entry] group, values unescaped
  std::vector<std::string> exec;            // the argument list Exec gives, field codes expanded
  std::vector<std::string> groups;
};

// The entry in text; nothing when GLib refuses it (no [Desktop Entry] group, a bad line, Exec
// that does not parse).
std::optional<DesktopEntry> read_desktop_entry(const std::string& text);

}  // namespace quillomar::testing
