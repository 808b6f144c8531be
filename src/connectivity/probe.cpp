// SPDX-License-Identifier: MIT
#include "connectivity/probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/port.h"
#include "base/tcp_connect.h"

namespace quillomar::connectivity {
namespace {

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
  auto port = base::parse_port(address.substr(close + 2));
  if (!port) return std::nullopt;
  return literal_v6(std::string(address.substr(1, close - 1)), *port);
}

std::vector<Endpoint> resolve(std::string_view address) {
  if (auto endpoint = bracketed_literal(address)) return {*endpoint};

  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return {};
  auto port = base::parse_port(address.substr(colon + 1));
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

// One TCP connection attempt; the socket is closed whatever happens.
bool connects(const Endpoint& endpoint, std::chrono::milliseconds limit) {
  Socket socket(::socket(endpoint.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.fd() < 0) return false;
  return base::connect_within(socket.fd(), endpoint.address(), endpoint.length, limit);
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
