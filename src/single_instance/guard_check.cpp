// SPDX-License-Identifier: MIT
#include "single_instance/guard_check.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "config/settings.h"
#include "single_instance/guard_address.h"

namespace quillomar::single_instance {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for a non-blocking connect to finish before the deadline; answers whether it succeeded.
bool finish_connect(int fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
}

bool connect_within(int fd, const sockaddr_in& address, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return false;
  return finish_connect(fd, deadline);
}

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

}  // namespace

void guard_check(std::string_view address) {
  auto endpoint = parse_guard_address(address);
  if (!endpoint) return;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (!connect_within(fd, *endpoint, config::kGuardConnectTimeout)) {
    close(fd);
    return;
  }
  // Five bytes always fit in a fresh connection's send buffer, so the non-blocking write
  // does not come back short in practice; a short or failed write is ignored all the same.
  write_wake_up(fd);
  close(fd);
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace quillomar::single_instance
