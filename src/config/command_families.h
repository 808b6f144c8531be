// SPDX-License-Identifier: MIT
// The window shell's core command families and the commands that each family's default set
// allows. Pages address a command as "family.command", e.g. "window.title".
#pragma once

#include <span>
#include <string_view>

namespace quillomar::config {

struct CommandFamily {
  std::string_view name;         // "window"
  std::string_view default_set;  // "core:window:default"
  std::span<const std::string_view> commands;  // command names without the family, e.g. "title"
};

// The nine families, in the order of the core default set. Together their default sets allow
// 92 commands. Commands of a family that its default set leaves out (such as the window's
// set_title and close) exist in the shell but are not listed here.
std::span<const CommandFamily> core_command_families();

}  // namespace quillomar::config
