// SPDX-License-Identifier: MIT
// The commands the shell serves to pages, as plain data. The command layer registers them
// (commands/command_registry.h) and hands this view down when the application context is built,
// so that the families, their default sets and the access table all follow from that one list.
// Pages address a command as "family.command", e.g. "window.title".
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillomar::config {

struct CommandName {
  std::string_view family;  // "window"
  std::string_view name;    // "title"
};

using CommandList = std::span<const CommandName>;

// The permission that allows every command of a family: "core:<family>:default".
inline std::string default_set_of(std::string_view family) {
  return "core:" + std::string(family) + ":default";
}

}  // namespace quillomar::config
