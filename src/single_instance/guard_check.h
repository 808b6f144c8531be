// SPDX-License-Identifier: MIT
// The first half of the single-instance guard, run by a starting copy before anything else: find
// a running copy of this user and hand this launch off to it, or claim the guard for this copy.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/unique_fd.h"
#include "single_instance/socket_owner.h"

namespace quillomar::single_instance {

// The five bytes a second launch sends to the running copy.
inline constexpr std::string_view kWakeUpMessage = "SHOW\n";

// How long a launch whose bind found the guard port taken waits for the taker to listen on it (a
// copy binds and listens one step after the other), and how long a launch waits for a copy that
// holds the per-user guard to listen on its socket.
inline constexpr std::chrono::milliseconds kStartingCopyWait{1000};

struct GuardSettings {
  std::string address;           // the loopback guard port, "127.0.0.1:45981" form
  std::string user_folder;       // the user's runtime folder ($XDG_RUNTIME_DIR); "": none
  SocketTables socket_tables{};  // where the kernel lists TCP sockets and their owners
};

// What a copy that goes on starting holds; the guard listener serves both sockets.
struct ClaimedGuard {
  base::UniqueFd port;         // listening on the guard port; invalid when it is not this copy's
  base::UniqueFd user_socket;  // listening in the user's runtime folder; invalid without one
  base::UniqueFd user_lock;    // the per-user guard's lock, held while the copy runs
};

// The guard check: the one place that decides whether a copy of this user runs, in this order.
//  1. The guard port's listener, read from both socket tables: this user's (or no table to tell)
//     is the running copy. It is handed off to: the wake-up message is written, the connection
//     closed, and this process ends at once with status 0, printing nothing and waiting for
//     nothing. Another user's listener is never connected to.
//  2. The per-user guard (with a runtime folder): a process of this user holding its lock is the
//     running copy, reached through its socket in the folder and handed off to the same way.
//  3. Otherwise this process is the copy: it holds the per-user guard and claims the guard port
//     unless another user's listener holds it. A bind that fails because the port was taken since
//     step 1 looks at the taker once it listens: this user's is handed off to as in step 1.
// A hidden launch (--hidden) ends with status 0 wherever it would hand off, without connecting, so
// it never brings a window up. A connection that cannot be made (refused, not accepted within
// kGuardConnectTimeout) is no copy. Failures (malformed address, no socket) leave that part of the
// guard unclaimed. Creates no thread; runs before any other thread exists.
ClaimedGuard guard_check(const GuardSettings& settings, bool hidden);

}  // namespace quillomar::single_instance
