// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace quillomar::base {

// The running executable's path as the loader reports it, byte for byte (not checked, not
// resolved further); nothing when the loader cannot tell.
std::optional<std::string> running_executable_path();

}  // namespace quillomar::base
