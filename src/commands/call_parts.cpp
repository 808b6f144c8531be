// SPDX-License-Identifier: MIT
#include "commands/call_parts.h"

#include <string>

namespace quillomar::commands {

// Prepares a page call for dispatch: family and name are views into command, whose characters must
// outlive them, and after a failed parse the resolver is already answered, so the caller must not
// answer again.
CallParts open_call(std::string_view command, std::string_view arguments_json, shell::Resolver& resolver) {
  auto dot = command.find('.');
  CallParts call{command.substr(0, dot),
                 dot == std::string_view::npos ? std::string_view() : command.substr(dot + 1),
                 json::parse(arguments_json.empty() ? "{}" : arguments_json)};
  if (!call.arguments) resolver.reject("invalid arguments for command " + std::string(command));
  return call;
}

}  // namespace quillomar::commands
