// SPDX-License-Identifier: MIT
#include "base/tcp_connect.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace quillomar::base {

// Starts the connect, polls fd for writability up to a fixed deadline and reads the outcome from
// the socket. It does not close fd on any path, so that stays with the caller.
bool connect_within(int fd, const sockaddr* address, socklen_t length, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so interrupted waits do not extend the limit.
  const Clock::time_point deadline = Clock::now() + limit;
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return false;

  for (;;) {
    // Whole milliseconds, rounded up: a wait rounded down to 0 would spin.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{fd, POLLOUT, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;  // the deadline test above ends the wait

    // A socket also turns writable when its connect has failed; SO_ERROR tells the two apart.
    int pending = 0;
    socklen_t size = sizeof pending;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &size) < 0 || pending != 0) return false;
    return (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
  }
}

}  // namespace quillomar::base
