// SPDX-License-Identifier: MIT
// The first half of the single-instance guard, run by a starting copy before anything else: find
// a running copy of this user and wake it, or claim the guard for this copy.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "single_instance/socket_owner.h"

namespace quillomar::single_instance {

// The five bytes a second launch sends to the running copy.
inline constexpr std::string_view kWakeUpMessage = "SHOW\n";

// How long a launch that woke a copy keeps its connection open for the copy to close it: the copy
// reveals only for a peer it can see is of its own user, which needs the peer's socket open.
inline constexpr std::chrono::milliseconds kWakeUpCloseWait{5000};

// How long a copy that has just taken the guard may take to listen on it.
inline constexpr std::chrono::milliseconds kStartingCopyWait{1000};

struct GuardSettings {
  std::string address;                       // the loopback guard port, "127.0.0.1:45981" form
  std::string user_folder;                   // the user's runtime folder ($XDG_RUNTIME_DIR); "": none
  std::string socket_table = kSocketTable;   // where the kernel lists TCP sockets and their owners
};

// What a copy that goes on starting holds; the guard listener serves both sockets.
struct ClaimedGuard {
  base::UniqueFd port;         // listening on the guard port; invalid when it is not this copy's
  base::UniqueFd user_socket;  // listening in the user's runtime folder; invalid without one
  base::UniqueFd user_lock;    // the per-user guard's lock, held while the copy runs
};

// The guard check. A copy of this user already running is found on the guard port (when the port's
// listener is this user's) or through the per-user guard. It is woken with the wake-up message and
// this process ends at once with status 0, printing nothing; a hidden launch (--hidden) ends the
// same way without connecting, so it never brings a window up. Otherwise the check claims the
// guard for this copy and returns: the per-user guard when there is a runtime folder, and the
// guard port unless another user's copy holds it. A bind that fails because a copy of this user
// took the port a moment ago wakes that copy and ends this process. Failures (malformed address,
// no socket) leave that part of the guard unclaimed. Creates no thread.
ClaimedGuard guard_check(const GuardSettings& settings, bool hidden);

}  // namespace quillomar::single_instance
