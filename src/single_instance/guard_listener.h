// SPDX-License-Identifier: MIT
// The second half of the single-instance guard: the running copy's wake-up listener.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/threads.h"
#include "shell/shell.h"
#include "single_instance/guard_check.h"

namespace quillomar::single_instance {

// How long the listener waits in its one read on a connection. A peer that connects and then
// neither sends nor closes holds up later wake-ups for at most this long; its connection still
// counts as a wake-up.
inline constexpr std::chrono::seconds kWakeUpReadLimit{1};

// After an accept error that does not go away by itself (no free descriptor, no buffer memory),
// the listener waits this long before accepting again instead of spinning on the error.
inline constexpr std::chrono::milliseconds kAcceptErrorPause{50};

// How long the listener may spend looking a peer up before it counts the peer as this user's. The
// kernel's diagnostics answer in microseconds; where they cannot and the text tables are read
// (milliseconds a table, more on a busy machine), a wake-up is never held up much longer than this.
inline constexpr std::chrono::milliseconds kPeerLookupLimit{5};

// The guard listener, on a thread of its own that this object owns and that holds app. The thread
// serves the sockets the guard check claimed (guard.port, guard.user_socket; connections made
// before it starts wait in their listen queues) until the listener is destroyed: it accepts one
// connection at a time and, unless the peer is positively another user's, reads once (at most 16
// bytes, never examined), reveals the window "main" if there is one, and closes the connection.
// On the guard port a peer is another user's only when its socket is still open and tables list
// it with another uid (looked up for at most kPeerLookupLimit); a peer already gone, or not found
// in time, is a wake-up. On the per-user socket the kernel's peer credentials tell. A peer of
// another user is closed without a read or a reveal. Accept and read errors are dropped, and
// after an accept error that persists it sleeps kAcceptErrorPause on clock. With neither socket
// the thread ends at once.
class GuardListener {
 public:
  // Starts the listener's thread and returns at once. A thread that cannot be created is fatal:
  // "failed to spawn thread", status 101. clock must outlive the listener.
  GuardListener(std::shared_ptr<shell::AppHandle> app, ClaimedGuard guard, SocketTables tables, base::Clock& clock);
  // Stops the listener and waits for its thread; it wakes at once from its wait for a connection,
  // from a read and from a pause. The listening sockets are closed: later launches no longer reach
  // this copy. A wake-up that was being read when the stop came reveals nothing.
  ~GuardListener() = default;

  GuardListener(GuardListener&&) noexcept = default;

 private:
  base::StoppableThread thread_;
};

}  // namespace quillomar::single_instance
