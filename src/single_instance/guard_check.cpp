// SPDX-License-Identifier: MIT
#include "single_instance/guard_check.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "base/tcp_connect.h"
#include "config/settings.h"
#include "single_instance/guard_address.h"
#include "single_instance/user_guard.h"

namespace quillomar::single_instance {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kListenQueue = 128;
constexpr std::chrono::milliseconds kRetryPause{10};

void write_wake_up(int fd) {
  std::string_view rest = kWakeUpMessage;
  while (!rest.empty()) {
    // MSG_NOSIGNAL: a peer that already closed must not turn this exit into a SIGPIPE death.
    ssize_t sent = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return;
    rest.remove_prefix(static_cast<size_t>(sent));
  }
}

[[noreturn]] void end_launch() {
  std::fflush(nullptr);
  std::_Exit(0);
}

// Wakes the copy at the other end of connection and ends this process at once: nothing is waited
// for, so a copy (or any program of this user on the port) that never reads or closes cannot hold
// the launch up. Five bytes always fit in a fresh connection's send buffer, and on loopback they
// reach the copy's side before close() returns; a short or failed write is ignored all the same.
[[noreturn]] void wake_and_end(base::UniqueFd connection) {
  write_wake_up(connection.get());
  connection.reset();
  end_launch();
}

base::UniqueFd connect_port(const sockaddr_in& endpoint) {
  base::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return fd;
  if (!base::connect_within(fd.get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint,
                            config::kGuardConnectTimeout)) {
    fd.reset();
  }
  return fd;
}

// Whether the port's listener may be this user's copy: it is listed as this user's, or there are
// no tables to tell owners apart (then every listener counts, as on a system without them).
bool may_be_this_users(Ownership owner) { return owner == Ownership::Mine || owner == Ownership::NoTable; }

// Hands this launch off to a copy of this user listening on the port. Returns only when no
// connection can be made: then no copy answers there.
void hand_off_on_port(const sockaddr_in& endpoint, bool hidden) {
  if (hidden) end_launch();
  if (base::UniqueFd connection = connect_port(endpoint); connection.valid()) wake_and_end(std::move(connection));
}

// Hands this launch off to the copy of this user that holds the per-user guard in folder. A copy
// that holds the lock but cannot be reached on its socket still runs: this launch ends all the same.
[[noreturn]] void hand_off_on_user_socket(const std::string& folder, bool hidden) {
  if (hidden) end_launch();
  if (base::UniqueFd connection = connect_user_guard(folder, kStartingCopyWait); connection.valid()) {
    wake_and_end(std::move(connection));
  }
  end_launch();
}

// The guard port, listening and non-blocking; invalid with errno set when it cannot be had.
base::UniqueFd bind_port(const sockaddr_in& endpoint) {
  base::UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return fd;
  int on = 1;
  (void)setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0 ||
      listen(fd.get(), kListenQueue) != 0) {
    const int error = errno;
    fd.reset();
    errno = error;
  }
  return fd;
}

// Whose listener holds the port that this launch could not bind, once the tables list it (the
// taker binds and listens one step after the other); Unlisted when none appears in time.
Ownership wait_for_listener(const sockaddr_in& endpoint, const SocketTables& tables) {
  const auto deadline = Clock::now() + kStartingCopyWait;
  for (;;) {
    const Ownership owner = listener_ownership(endpoint, getuid(), tables);
    if (owner != Ownership::Unlisted || Clock::now() >= deadline) return owner;
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace

ClaimedGuard guard_check(const GuardSettings& settings, bool hidden) {
  const std::optional<sockaddr_in> endpoint = parse_guard_address(settings.address);

  // 1. The guard port. Owners are read before anything connects: a connection to another user's
  // listener would count as a wake-up there, and would end this launch with nothing started.
  const Ownership port_owner =
      endpoint ? listener_ownership(*endpoint, getuid(), settings.socket_tables) : Ownership::Unlisted;
  // Without tables a hidden launch cannot tell whether anything listens without connecting; the
  // bind below tells.
  const bool port_tried = port_owner == Ownership::Mine || (port_owner == Ownership::NoTable && !hidden);
  if (port_tried) hand_off_on_port(*endpoint, hidden);

  // 2. The per-user guard. Taken before the port is claimed, and consulted after the port, so a
  // launch between the two steps of a starting copy finds that copy here.
  ClaimedGuard claimed;
  if (!settings.user_folder.empty()) {
    UserGuard user = take_user_guard(settings.user_folder);
    if (user.state == UserGuard::State::HeldByACopy) hand_off_on_user_socket(settings.user_folder, hidden);
    claimed.user_lock = std::move(user.lock);
    claimed.user_socket = std::move(user.socket);
  }

  // 3. This is the copy. The port is claimed here, before anything of the application loads, so a
  // launch a moment later finds this copy instead of starting a second one. A listener of this
  // user that step 1 could not reach is not tried twice.
  if (endpoint && port_owner != Ownership::Others) {
    claimed.port = bind_port(*endpoint);
    if (!claimed.port.valid() && errno == EADDRINUSE && !port_tried &&
        may_be_this_users(wait_for_listener(*endpoint, settings.socket_tables))) {
      hand_off_on_port(*endpoint, hidden);
    }
  }
  return claimed;
}

}  // namespace quillomar::single_instance
