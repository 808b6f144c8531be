// SPDX-License-Identifier: MIT
#include "connectivity/probe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/name_lookup.h"
#include "base/port.h"
#include "base/tcp_connect.h"

namespace quillomar::connectivity {
namespace {

using base::ProxyRoute;
using base::SocketAddress;
using Clock = std::chrono::steady_clock;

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

std::optional<SocketAddress> literal(const std::string& host, std::uint16_t port) {
  SocketAddress address;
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

struct Target {
  std::string host;  // without brackets
  std::uint16_t port = 0;
};

// "host:port" or "[v6]:port".
std::optional<Target> split(std::string_view address) {
  if (!address.empty() && address.front() == '[') {
    auto close = address.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    auto port = base::parse_port(address.substr(close + 2));
    if (!port) return std::nullopt;
    return Target{std::string(address.substr(1, close - 1)), *port};
  }
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto port = base::parse_port(address.substr(colon + 1));
  std::string host(address.substr(0, colon));
  if (!port || host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  return Target{std::move(host), *port};
}

std::vector<SocketAddress> addresses_of(const std::string& host, std::uint16_t port, const ProbeLimits& limits) {
  if (host.find('\0') != std::string::npos) return {};
  if (auto address = literal(host, port)) return {*address};
  return base::look_up_within(host, port, limits.lookup);
}

// One TCP connection attempt; an open socket when it was made.
std::optional<int> connect_to(const SocketAddress& address, std::chrono::milliseconds limit) {
  int fd = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::nullopt;
  if (!base::connect_within(fd, address.address(), address.length, limit)) {
    ::close(fd);
    return std::nullopt;
  }
  return fd;
}

bool send_all(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return false;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

// The proxy's answer up to the end of its status line, read within the deadline; empty when none.
std::string status_line(int fd, Clock::time_point deadline) {
  constexpr std::size_t kMaxStatusLine = 512;
  std::string answer;
  while (answer.find("\r\n") == std::string::npos && answer.size() < kMaxStatusLine) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return {};
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char buffer[256];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return {};
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer.substr(0, answer.find("\r\n"));
}

// "HTTP/1.x NNN ...": 2xx reached the platform; a gateway error is the platform's; any other
// answer (or none) is the proxy's refusal.
ProbeOutcome outcome_of(std::string_view line) {
  if (!line.starts_with("HTTP/1.") || line.size() < 12 || line[8] != ' ') return ProbeOutcome::ProxyRefused;
  std::string_view code = line.substr(9, 3);
  if (code[0] == '2') return ProbeOutcome::Reached;
  if (code == "502" || code == "503" || code == "504") return ProbeOutcome::Unreachable;
  return ProbeOutcome::ProxyRefused;
}

ProbeOutcome connect_through(int fd, const Target& target, const ProbeLimits& limits) {
  const std::string authority =
      (target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host) + ":" +
      std::to_string(target.port);
  const std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
  const Clock::time_point deadline = Clock::now() + limits.attempt;
  if (!send_all(fd, request, deadline)) return ProbeOutcome::ProxyRefused;
  return outcome_of(status_line(fd, deadline));
}

ProbeOutcome probe_direct(const Target& target, const ProbeLimits& limits) {
  for (const SocketAddress& address : addresses_of(target.host, target.port, limits)) {
    if (auto fd = connect_to(address, limits.attempt)) {
      Socket socket(*fd);
      return ProbeOutcome::Reached;
    }
  }
  return ProbeOutcome::Unreachable;
}

ProbeOutcome probe_through(const ProxyRoute& route, const Target& target, const ProbeLimits& limits) {
  for (const SocketAddress& address : addresses_of(route.proxy_host, route.proxy_port, limits)) {
    auto fd = connect_to(address, limits.attempt);
    if (!fd) continue;
    Socket socket(*fd);
    if (route.kind != ProxyRoute::Kind::Http) return ProbeOutcome::Reached;
    return connect_through(socket.fd(), target, limits);
  }
  return ProbeOutcome::ProxyRefused;
}

}  // namespace

ProbeOutcome probe_platform(std::string_view address, const ProxyVariables& proxies, ProbeLimits limits) {
  std::optional<Target> target = split(address);
  if (!target) return ProbeOutcome::Unreachable;
  const ProxyRoute route = base::proxy_route_for(proxies, target->host, target->port);
  switch (route.kind) {
    case ProxyRoute::Kind::Http:
    case ProxyRoute::Kind::Unprobed:
      return probe_through(route, *target, limits);
    case ProxyRoute::Kind::Direct:
    case ProxyRoute::Kind::AutoConfig:
      break;
  }
  return probe_direct(*target, limits);
}

std::atomic<ProbeOutcome> last_outcome{ProbeOutcome::Unreachable};

bool is_platform_reachable(std::string_view address, std::chrono::milliseconds attempt_limit) {
  const ProbeOutcome outcome =
      probe_platform(address, base::proxy_variables_from_environment(), {attempt_limit, config::kProbeLookupTimeout});
  last_outcome.store(outcome);
  return outcome == ProbeOutcome::Reached;
}

ProbeOutcome last_probe_outcome() { return last_outcome.load(); }

bool is_platform_reachable() { return is_platform_reachable(config::kPlatformProbeAddress); }

}  // namespace quillomar::connectivity
