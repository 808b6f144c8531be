// SPDX-License-Identifier: MIT
#include "single_instance/guard_check.h"

#include <poll.h>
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

// Waits, up to kWakeUpCloseWait, until the copy closes the connection.
void wait_for_close(int fd) {
  const auto deadline = Clock::now() + kWakeUpCloseWait;
  char buffer[64];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    pollfd watched{fd, POLLIN, 0};
    const int ready = poll(&watched, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
  }
}

[[noreturn]] void end_launch() {
  std::fflush(nullptr);
  std::_Exit(0);
}

// Wakes the copy at the other end of connection and ends this process. Five bytes always fit in a
// fresh connection's send buffer; a short or failed write is ignored all the same.
[[noreturn]] void wake_and_end(base::UniqueFd connection) {
  write_wake_up(connection.get());
  wait_for_close(connection.get());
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

// Whose listener holds the port that this launch could not bind, once the table lists it (the
// copy binds and listens one step after the other); Unlisted when none appears in time.
Ownership wait_for_listener(const sockaddr_in& endpoint, const GuardSettings& settings) {
  const auto deadline = Clock::now() + kStartingCopyWait;
  for (;;) {
    const Ownership owner = listener_ownership(endpoint, getuid(), settings.socket_table);
    if (owner != Ownership::Unlisted || Clock::now() >= deadline) return owner;
    std::this_thread::sleep_for(kRetryPause);
  }
}

// The port was just taken: a copy of this user that is starting is woken (or, for a hidden
// launch, left alone) and this process ends. Returns when the port is another user's or no copy
// answers.
void yield_to_starting_copy(const sockaddr_in& endpoint, const GuardSettings& settings, bool hidden) {
  const Ownership owner = wait_for_listener(endpoint, settings);
  if (owner != Ownership::Mine && owner != Ownership::NoTable) return;
  if (hidden) end_launch();
  const auto deadline = Clock::now() + kStartingCopyWait;
  do {
    if (base::UniqueFd connection = connect_port(endpoint); connection.valid()) wake_and_end(std::move(connection));
    std::this_thread::sleep_for(kRetryPause);
  } while (Clock::now() < deadline);
}

}  // namespace

ClaimedGuard guard_check(const GuardSettings& settings, bool hidden) {
  const std::optional<sockaddr_in> endpoint = parse_guard_address(settings.address);
  // A copy on the guard port. Another user's copy is never connected to: every connection to a
  // copy would count as a wake-up there.
  bool port_is_others = false;
  if (endpoint) {
    const Ownership owner = listener_ownership(*endpoint, getuid(), settings.socket_table);
    port_is_others = owner == Ownership::Others;
    if (hidden && owner == Ownership::Mine) end_launch();
    if (!hidden && !port_is_others) {
      if (base::UniqueFd connection = connect_port(*endpoint); connection.valid()) wake_and_end(std::move(connection));
    }
  }

  ClaimedGuard claimed;
  if (!settings.user_folder.empty()) {
    UserGuard user = take_user_guard(settings.user_folder);
    if (user.state == UserGuard::State::HeldByACopy) {
      if (!hidden) {
        if (base::UniqueFd connection = connect_user_guard(settings.user_folder, kStartingCopyWait); connection.valid()) {
          wake_and_end(std::move(connection));
        }
      }
      end_launch();
    }
    claimed.user_lock = std::move(user.lock);
    claimed.user_socket = std::move(user.socket);
  }

  // Claimed here, before anything of the application is loaded, so that a launch a moment later
  // finds this copy instead of starting a second one.
  if (endpoint && !port_is_others) {
    claimed.port = bind_port(*endpoint);
    if (!claimed.port.valid() && errno == EADDRINUSE) yield_to_starting_copy(*endpoint, settings, hidden);
  }
  return claimed;
}

}  // namespace quillomar::single_instance
