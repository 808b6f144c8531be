// SPDX-License-Identifier: MIT
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quillomar::base {

// One address a name stands for, with the port set.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The stream addresses of host (any family, in the resolver's order) with port, or none when the
// lookup fails or has not answered within limit. The system resolver has no deadline of its own
// (a silent name server costs its full retries), so the lookup runs on a detached thread of its
// own that a late answer is left to: the caller never waits longer than limit. A lookup thread
// that cannot be started makes the lookup answer nothing.
std::vector<SocketAddress> look_up_within(const std::string& host, std::uint16_t port,
                                          std::chrono::milliseconds limit);

}  // namespace quillomar::base
