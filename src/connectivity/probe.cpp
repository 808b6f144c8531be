// SPDX-License-Identifier: MIT
#include "connectivity/probe.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/port.h"
#include "base/unique_fd.h"
#include "connectivity/probe_socket.h"

namespace quillomar::connectivity {
namespace {

using base::ProxyRoute;
using Clock = ProbeClock;

struct Target {
  std::string host;  // without brackets
  std::uint16_t port = 0;
};

// "host:port" or "[v6]:port".
std::optional<Target> split(std::string_view address) {
  // For "[::1]:443" close is 4, so the host is the three characters from index 1, "::1", and the
  // port text starts at index 6, "443".
  if (!address.empty() && address.front() == '[') {
    auto close = address.find("]:");
    if (close == std::string_view::npos) return std::nullopt;
    auto port = base::parse_port(address.substr(close + 2));
    if (!port) return std::nullopt;
    return Target{std::string(address.substr(1, close - 1)), *port};
  }
  // Splitting at the last colon leaves earlier ones in the host: "::1:443" gives host "::1" and
  // port 443.
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto port = base::parse_port(address.substr(colon + 1));
  std::string host(address.substr(0, colon));
  // A host with an embedded NUL is turned away because a C-string name lookup would see only the
  // part before it.
  if (!port || host.empty() || host.find('\0') != std::string::npos) return std::nullopt;
  return Target{std::move(host), *port};
}

// The proxy's answer up to the end of its status line, read within the deadline; empty when none.
std::string status_line(int fd, Clock::time_point deadline) {
  constexpr std::size_t kMaxStatusLine = 512;
  std::string answer;
  auto ended = [](std::string_view text) { return text.find("\r\n") != std::string_view::npos; };
  // Any result other than Enough gives an empty line, which outcome_of turns into ProxyRefused.
  if (receive(fd, answer, kMaxStatusLine, deadline, ended) != Received::Enough) return {};
  return answer.substr(0, answer.find("\r\n"));
}

// "HTTP/1.x NNN ...": 2xx reached the platform; a gateway error is the platform's; any other
// answer (or none) is the proxy's refusal.
ProbeOutcome outcome_of(std::string_view line) {
  // The shortest line accepted is twelve characters, as in "HTTP/1.1 200": the space is at index 8
  // and the code fills 9 to 11. The size test must come before those reads.
  if (!line.starts_with("HTTP/1.") || line.size() < 12 || line[8] != ' ') return ProbeOutcome::ProxyRefused;
  std::string_view code = line.substr(9, 3);
  if (code[0] == '2') return ProbeOutcome::Reached;
  if (code == "502" || code == "503" || code == "504") return ProbeOutcome::Unreachable;
  return ProbeOutcome::ProxyRefused;
}

ProbeOutcome connect_through(int fd, const Target& target, const ProbeLimits& limits) {
  // Puts back the brackets that split removed, since a host containing a colon would otherwise run
  // into the port: "::1" and 443 become "[::1]:443".
  const std::string authority =
      (target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host) + ":" +
      std::to_string(target.port);
  const std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
  // One deadline covers both sending the request and reading the status line, so a slow send
  // leaves less time for the answer. The connection attempt before it had its own limit.
  const Clock::time_point deadline = Clock::now() + limits.attempt;
  if (!send_all(fd, request, deadline)) return ProbeOutcome::ProxyRefused;
  return outcome_of(status_line(fd, deadline));
}

ProbeOutcome probe_direct(const Target& target, const ProbeLimits& limits) {
  // A lookup that yields no address skips the loop and ends as Unreachable.
  for (const base::SocketAddress& address : addresses_of(target.host, target.port, limits.lookup)) {
    if (connect_to(address, limits.attempt).valid()) return ProbeOutcome::Reached;
  }
  return ProbeOutcome::Unreachable;
}

ProbeOutcome probe_through(const ProxyRoute& route, const Target& target, const ProbeLimits& limits) {
  for (const base::SocketAddress& address : addresses_of(route.proxy_host, route.proxy_port, limits.lookup)) {
    base::UniqueFd fd = connect_to(address, limits.attempt);
    if (!fd.valid()) continue;
    if (route.kind != ProxyRoute::Kind::Http) return ProbeOutcome::Reached;
    // The first proxy address that accepts a connection decides the outcome: a refused CONNECT is
    // not tried again through the next address.
    return connect_through(fd.get(), target, limits);
  }
  return ProbeOutcome::ProxyRefused;
}

ProbeOutcome probe_by(const ProxyRoute& route, const Target& target, const ProbeLimits& limits) {
  return route.kind == ProxyRoute::Kind::Direct ? probe_direct(target, limits) : probe_through(route, target, limits);
}

// Behind a proxy auto-configuration only the engine knows the way (it runs the script): its
// answer stands; without an engine the probe goes direct.
ProbeOutcome probe_by_auto_config(const Target& target, const ProbeLimits& limits) {
  if (limits.engine) {
    // An engine that answers nullopt is treated like a missing one, and the probe falls through to
    // the direct way.
    if (std::optional<ProbeOutcome> outcome = limits.engine()) return *outcome;
  }
  return probe_direct(target, limits);
}

// The engine is_platform_reachable asks.
std::mutex engine_mutex;
EngineProbe process_engine;

// Returns a copy so that the mutex is released before the engine is called. The call can block for
// a whole page load, and a replacement made meanwhile affects only later probes.
EngineProbe engine_in_use() {
  std::lock_guard lock(engine_mutex);
  return process_engine;
}

}  // namespace

ProbeOutcome probe_platform(std::string_view address, const ProxyVariables& proxies, ProbeLimits limits) {
  std::optional<Target> target = split(address);
  if (!target) return ProbeOutcome::Unreachable;
  const ProxyRoute route = base::proxy_route_for(proxies, target->host, target->port);
  // This case must be taken before probe_by, which would treat every kind other than Direct as a
  // proxy to connect to.
  if (route.kind == ProxyRoute::Kind::AutoConfig) return probe_by_auto_config(*target, limits);
  return probe_by(route, *target, limits);
}

// Atomic because probes may end on several threads while another reads it; the latest store wins,
// whichever probe began first.
std::atomic<ProbeOutcome> last_outcome{ProbeOutcome::Unreachable};

bool is_platform_reachable(std::string_view address, std::chrono::milliseconds attempt_limit) {
  const ProbeOutcome outcome = probe_platform(address, base::proxy_variables_from_environment(),
                                              {attempt_limit, config::kProbeLookupTimeout, engine_in_use()});
  last_outcome.store(outcome);
  return outcome == ProbeOutcome::Reached;
}

ProbeOutcome last_probe_outcome() { return last_outcome.load(); }

void use_engine_for_auto_config(EngineProbe engine) {
  std::lock_guard lock(engine_mutex);
  process_engine = std::move(engine);
}

bool is_platform_reachable() { return is_platform_reachable(config::kPlatformProbeAddress); }

}  // namespace quillomar::connectivity
