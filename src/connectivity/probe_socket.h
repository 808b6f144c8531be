// SPDX-License-Identifier: MIT
// The socket steps the probe and its fetch of a proxy auto-configuration script share: bounded
// lookups, connections, sends and reads on non-blocking TCP sockets.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/name_lookup.h"
#include "base/unique_fd.h"

namespace quillomar::connectivity {

using ProbeClock = std::chrono::steady_clock;

// A literal IPv4/IPv6 address is the one address; a name is looked up, waiting at most lookup.
std::vector<base::SocketAddress> addresses_of(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds lookup);

// One non-blocking TCP connection attempt within limit; an invalid descriptor when none was made.
base::UniqueFd connect_to(const base::SocketAddress& address, std::chrono::milliseconds limit);

bool send_all(int fd, std::string_view data, ProbeClock::time_point deadline);

enum class Received {
  Enough,  // `enough` said so
  Closed,  // the peer ended the stream
  Failed,  // an error, the deadline, or more than max bytes
};

// Appends what arrives on fd to into until enough(into), the end of the stream, max bytes or the
// deadline.
template <typename Enough>
Received receive(int fd, std::string& into, std::size_t max, ProbeClock::time_point deadline, Enough enough);

// receive's single step: waits for and appends one chunk. Closed at the end of the stream.
std::optional<Received> receive_chunk(int fd, std::string& into, ProbeClock::time_point deadline);

template <typename Enough>
Received receive(int fd, std::string& into, std::size_t max, ProbeClock::time_point deadline, Enough enough) {
  while (!enough(std::string_view(into))) {
    if (into.size() > max) return Received::Failed;
    if (auto end = receive_chunk(fd, into, deadline)) return into.size() > max ? Received::Failed : *end;
  }
  return Received::Enough;
}

}  // namespace quillomar::connectivity
