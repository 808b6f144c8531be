// SPDX-License-Identifier: MIT
// The program's command handler: the one page command of the program, check_online_status.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "shell/shell.h"

namespace quillomar::app {

inline constexpr std::string_view kOnlineStatusCommand = "check_online_status";

// Answers whether the platform can be reached; blocks the calling thread while it finds out.
using ReachabilityProbe = std::function<bool()>;

// The handler registered with the shell. A call named exactly "check_online_status" is taken:
// its arguments are ignored, and its resolver is answered later with the JSON value true or false
// from probe, never with a rejection. Any other name is not taken and its resolver is left alone
// (the shell refuses it as not found).
//
// The probe never runs on the calling (event-loop) thread: the handler returns at once, and the
// probe runs on a thread of its own. At most one probe is in flight; calls that arrive while it
// runs wait for it and are answered with its result. At most kMaxWaitingCalls calls wait: a call
// beyond them is answered at once with the result of the last probe that ended (false before the
// first one ends), so a page that asks in a loop while the platform is silent cannot make the
// waiting list grow without end. Thread-safe.
inline constexpr std::size_t kMaxWaitingCalls = 1024;
shell::CommandHandler make_command_handler(ReachabilityProbe probe);

// The same with is_platform_reachable(probe_address, attempt_limit) as the probe.
shell::CommandHandler make_command_handler(std::string probe_address,
                                           std::chrono::milliseconds attempt_limit = config::kProbeAttemptTimeout);

}  // namespace quillomar::app
