// SPDX-License-Identifier: MIT
#include "connectivity/probe_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "base/tcp_connect.h"

namespace quillomar::connectivity {
namespace {

// Turns a host into socket addresses, connects to them and moves bytes, with poll doing the
// waiting because the sockets never block. Connecting takes a duration, while sending and
// receiving take a fixed deadline, so several calls can share one time budget. connect_to hands
// its caller an owned descriptor; send_all and receive_chunk only borrow it and leave it open.
std::optional<base::SocketAddress> literal(const std::string& host, std::uint16_t port) {
  base::SocketAddress address;
  auto* in = reinterpret_cast<sockaddr_in*>(&address.storage);
  if (::inet_pton(AF_INET, host.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    address.length = sizeof(sockaddr_in);
    return address;
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
  if (::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    address.length = sizeof(sockaddr_in6);
    return address;
  }
  return std::nullopt;
}

// Milliseconds left until deadline; 0 or less when it has passed.
long long left_until(ProbeClock::time_point deadline) {
  // Rounding up keeps a remaining 0.4 ms as 1, so poll still waits instead of the time counting as
  // over.
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - ProbeClock::now()).count();
}

}  // namespace

std::vector<base::SocketAddress> addresses_of(const std::string& host, std::uint16_t port,
                                              std::chrono::milliseconds lookup) {
  if (host.find('\0') != std::string::npos) return {};
  // A literal address skips the lookup, so it spends none of that limit.
  if (auto address = literal(host, port)) return {*address};
  return base::look_up_within(host, port, lookup);
}

base::UniqueFd connect_to(const base::SocketAddress& address, std::chrono::milliseconds limit) {
  base::UniqueFd fd(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // A failed attempt is closed here, so callers need only test valid().
  if (fd.valid() && !base::connect_within(fd.get(), address.address(), address.length, limit)) fd.reset();
  return fd;
}

bool send_all(int fd, std::string_view data, ProbeClock::time_point deadline) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a connection closed by the peer into an error return instead of a SIGPIPE
    // that could end the process.
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return false;
    auto left = left_until(deadline);
    if (left <= 0) return false;
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

std::optional<Received> receive_chunk(int fd, std::string& into, ProbeClock::time_point deadline) {
  for (;;) {
    // The time left is computed anew on each pass, so interruptions cannot stretch the wait past
    // the deadline.
    auto left = left_until(deadline);
    if (left <= 0) return Received::Failed;
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Received::Failed;
    char buffer[4096];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Readiness can prove false by the time of the read, so this waits again instead of failing.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got < 0) return Received::Failed;
    if (got == 0) return Received::Closed;
    into.append(buffer, static_cast<std::size_t>(got));
    // An empty optional means bytes were added and the caller may go on.
    return std::nullopt;
  }
}

}  // namespace quillomar::connectivity
