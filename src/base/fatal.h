// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string_view>

namespace quillomar::base {

// Status of every fatal error of the application.
inline constexpr int kFatalExitStatus = 101;

// Writes message and a line feed on standard error and ends the process at once with status 101.
// Nothing else of the program runs afterwards.
[[noreturn]] void fatal(std::string_view message);

// Starts body on a new detached thread with the default stack size. A thread that cannot be
// created is fatal: "failed to spawn thread" and the system's reason.
void spawn_detached(std::function<void()> body);

}  // namespace quillomar::base
