// SPDX-License-Identifier: MIT
// The one list of the commands that the shell serves to pages: each command is registered once,
// with its family, its name and its handler. The dispatch of CoreCommands and PageFamilies, and,
// through command_list(), the families, their default sets and the access table of the application
// context, all follow from it. Every registered command is in its family's default set; any other
// name of a registered family (such as window.set_title or window.close) is the shell's and the
// access rules refuse it.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "base/json.h"
#include "config/command_list.h"

namespace quillomar::commands {

class CoreCommands;
struct CoreCall;
class PageFamilies;
struct FamilyCall;

// A handler answers a value, or nothing when it refused the call (with the reason in the call).
using CoreHandler = std::optional<json::Value> (CoreCommands::*)(const CoreCall&);
using FamilyHandler = std::optional<json::Value> (PageFamilies::*)(const FamilyCall&);

struct RegisteredCommand {
  std::string_view family;
  std::string_view name;
  std::variant<CoreHandler, FamilyHandler> handler;
};

// Every registered command, grouped by family.
std::span<const RegisteredCommand> command_registry();

// The registered command "family.name", or nullptr.
const RegisteredCommand* find_command(std::string_view command);

// The registered commands' names, for building the application context.
config::CommandList command_list();

}  // namespace quillomar::commands
