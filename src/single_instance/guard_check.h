// SPDX-License-Identifier: MIT
// The first half of the single-instance guard, run by a starting copy before anything else.
#pragma once

#include <string_view>

namespace quillomar::single_instance {

// The five bytes a second launch sends to the running copy.
inline constexpr std::string_view kWakeUpMessage = "SHOW\n";

// Tries to reach a running copy on address ("127.0.0.1:45981" form) within the guard's connect
// limit. When a connection is made, writes the wake-up message (a failed write is ignored),
// closes it and ends the process at once with status 0, printing nothing. Any failure (no
// listener, time-out, malformed address) returns silently and start-up goes on. Creates no
// thread; call it before anything else of the application exists.
void guard_check(std::string_view address);

}  // namespace quillomar::single_instance
