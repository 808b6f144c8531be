// SPDX-License-Identifier: MIT
#include "connectivity/probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillomar::connectivity {
namespace {

using Clock = std::chrono::steady_clock;

struct Endpoint {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// Closes the descriptor on every path out of an attempt.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

// Decimal digits only, 0..65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint16_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

std::optional<Endpoint> literal_v4(const std::string& host, std::uint16_t port) {
  Endpoint endpoint;
  auto* in = reinterpret_cast<sockaddr_in*>(&endpoint.storage);
  if (::inet_pton(AF_INET, host.c_str(), &in->sin_addr) != 1) return std::nullopt;
  in->sin_family = AF_INET;
  in->sin_port = htons(port);
  endpoint.length = sizeof(sockaddr_in);
  return endpoint;
}

std::optional<Endpoint> literal_v6(const std::string& host, std::uint16_t port) {
  Endpoint endpoint;
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&endpoint.storage);
  if (::inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) != 1) return std::nullopt;
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  endpoint.length = sizeof(sockaddr_in6);
  return endpoint;
}

// "[v6]:port" as one literal address.
std::optional<Endpoint> bracketed_literal(std::string_view address) {
  if (address.empty() || address.front() != '[') return std::nullopt;
  auto close = address.find("]:");
  if (close == std::string_view::npos) return std::nullopt;
  auto port = parse_port(address.substr(close + 2));
  if (!port) return std::nullopt;
  return literal_v6(std::string(address.substr(1, close - 1)), *port);
}

std::vector<Endpoint> resolve(std::string_view address) {
  if (auto endpoint = bracketed_literal(address)) return {*endpoint};

  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return {};
  auto port = parse_port(address.substr(colon + 1));
  std::string host(address.substr(0, colon));
  if (!port || host.empty() || host.find('\0') != std::string::npos) return {};
  if (auto endpoint = literal_v4(host, *port)) return {*endpoint};

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  std::unique_ptr<addrinfo, AddrinfoDeleter> list(found);

  std::vector<Endpoint> endpoints;
  for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
    Endpoint endpoint;
    if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
      std::memcpy(&endpoint.storage, entry->ai_addr, sizeof(sockaddr_in));
      reinterpret_cast<sockaddr_in*>(&endpoint.storage)->sin_port = htons(*port);
      endpoint.length = sizeof(sockaddr_in);
    } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
      std::memcpy(&endpoint.storage, entry->ai_addr, sizeof(sockaddr_in6));
      reinterpret_cast<sockaddr_in6*>(&endpoint.storage)->sin6_port = htons(*port);
      endpoint.length = sizeof(sockaddr_in6);
    } else {
      continue;
    }
    endpoints.push_back(endpoint);
  }
  return endpoints;
}

// Whole milliseconds left of the limit, never less than 1 (a shorter wait would spin).
int poll_timeout(Clock::duration left) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, 1, INT_MAX));
}

// One TCP connection attempt; the socket is closed whatever happens.
bool connects(const Endpoint& endpoint, std::chrono::milliseconds limit) {
  Socket socket(::socket(endpoint.family(), SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) return false;
  int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) < 0) return false;

  if (::connect(socket.fd(), endpoint.address(), endpoint.length) == 0) return true;
  // An interrupted non-blocking connect goes on in the background, like one in progress.
  if (errno != EINPROGRESS && errno != EINTR) return false;
  const Clock::time_point start = Clock::now();

  for (;;) {
    Clock::duration elapsed = Clock::now() - start;
    if (elapsed >= limit) return false;
    pollfd waiting{socket.fd(), POLLOUT, 0};
    int ready = ::poll(&waiting, 1, poll_timeout(limit - elapsed));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready == 0) continue;  // the loop's test ends the attempt once the limit has passed

    int pending = 0;
    socklen_t length = sizeof(pending);
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &pending, &length) < 0) return false;
    if (pending != 0) return false;
    return (waiting.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
  }
}

}  // namespace

bool is_platform_reachable(std::string_view address, std::chrono::milliseconds attempt_limit) {
  for (const Endpoint& endpoint : resolve(address)) {
    if (connects(endpoint, attempt_limit)) return true;
  }
  return false;
}

bool is_platform_reachable() { return is_platform_reachable(config::kPlatformProbeAddress); }

}  // namespace quillomar::connectivity
