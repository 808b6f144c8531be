// SPDX-License-Identifier: MIT
// The per-user guard: a lock and a Unix socket in the user's runtime folder ($XDG_RUNTIME_DIR,
// which only that user can enter). It keeps a user to one copy when the loopback guard port is
// not theirs to have (another user of the machine holds it), and is the way such a copy is woken.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/unique_fd.h"

namespace quillomar::single_instance {

// The files inside the runtime folder.
inline constexpr std::string_view kUserLockName = "io.quillomar.desktop.lock";
inline constexpr std::string_view kUserSocketName = "io.quillomar.desktop.guard";

struct UserGuard {
  enum class State {
    Taken,        // this process holds the lock and listens on the socket
    HeldByACopy,  // another process of this user holds the lock
    Unavailable,  // no usable folder, or the files cannot be made
  };
  State state = State::Unavailable;
  base::UniqueFd lock;    // held while the copy runs; the kernel lets go when the process ends
  base::UniqueFd socket;  // listening, non-blocking
};

// Takes the guard in folder (absolute): an exclusive lock on the lock file, then, under it, a
// fresh socket file (a stale one left by a copy that died is removed).
UserGuard take_user_guard(const std::string& folder);

// A connection to the socket of the copy that holds the guard in folder, waiting up to limit for
// it to be listening (it may be a moment away from that) or to have room in its listen queue.
// Non-blocking. Invalid when none is made.
base::UniqueFd connect_user_guard(const std::string& folder, std::chrono::milliseconds limit);

}  // namespace quillomar::single_instance
