// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"
#include "shell/shell.h"

namespace quillomar::commands {

// A page call of "family.name" taken apart, with its argument object parsed.
struct CallParts {
  std::string_view family;
  std::string_view name;                 // empty when the command has no dot
  std::optional<json::Value> arguments;  // nothing: they did not parse, and the call is rejected
};

// Takes command apart and parses arguments_json (empty text counts as {}). When the arguments do
// not parse, rejects the call with "invalid arguments for command <name>".
CallParts open_call(std::string_view command, std::string_view arguments_json, shell::Resolver& resolver);

}  // namespace quillomar::commands
