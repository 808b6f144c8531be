// SPDX-License-Identifier: MIT
#include "single_instance/guard_check.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/tcp_connect.h"
#include "config/settings.h"
#include "single_instance/guard_address.h"

namespace quillomar::single_instance {
namespace {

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
  if (!base::connect_within(fd, reinterpret_cast<const sockaddr*>(&*endpoint), sizeof *endpoint,
                              config::kGuardConnectTimeout)) {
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
