// SPDX-License-Identifier: MIT
// Whether the live platform can be reached right now, the way the web engine would reach it:
// directly, one TCP connection to its HTTPS port, closed as soon as it is established (no TLS is
// begun, nothing is sent and nothing is read); or through the HTTP proxy of the environment, a
// CONNECT to the platform's host and port that the proxy must answer with a 2xx status; or, with a
// proxy auto-configuration, by the web engine's own load of the live page (engine_probe.h).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "base/proxy_route.h"

namespace quillomar::connectivity {

using base::ProxyVariables;

enum class ProbeOutcome {
  Reached,
  Unreachable,   // the platform did not answer (or the proxy said so: 502, 503, 504)
  ProxyRefused,  // the proxy could not be reached, or refused the CONNECT
};

// Asks the web engine whether the live platform loads through its own network stack, and blocks
// the calling thread until it answers (within a limit of its own); nullopt when there is no engine
// to ask.
using EngineProbe = std::function<std::optional<ProbeOutcome>()>;

// The limits of one probe.
struct ProbeLimits {
  // Each TCP connection attempt; through a proxy also the wait for its answer to the CONNECT.
  std::chrono::milliseconds attempt = config::kProbeAttemptTimeout;
  // Each name lookup: the resolver's own timeouts do not bound the probe.
  std::chrono::milliseconds lookup = config::kProbeLookupTimeout;
  // With a proxy auto-configuration: the engine, which fetches and runs the script itself (and
  // keeps it until the network changes). Without an engine the probe goes direct, as the engine
  // does when it has no script.
  EngineProbe engine;
};

// Turns address into socket addresses: a literal "a.b.c.d:port" or "[v6]:port" is the one address;
// anything else is split at its last colon into a host, looked up (stream sockets, any family, in
// the resolver's order, waiting at most limits.lookup), and a 16-bit port. The route for that host
// and port (proxy_route_for) decides where the connection goes: to the platform's addresses, or
// to the proxy's (looked up the same way), one non-blocking TCP connection per address in that
// order, each limited to limits.attempt on the monotonic clock. A proxy that the probe does not
// speak counts as reached once a connection to it is made. With a proxy auto-configuration (and
// no implicit bypass of the host) limits.engine answers; the program runs no script of its own.
// Nothing is logged and no socket stays open.
//
// Blocks the calling thread for the lookups plus the attempts (or the engine's load). Keeps no
// state between calls: any thread but the event loop's, several threads at once. A lookup that is
// given up goes on on a detached thread.
ProbeOutcome probe_platform(std::string_view address, const ProxyVariables& proxies, ProbeLimits limits = {});

// probe_platform with the environment's proxy variables and the engine given to
// use_engine_for_auto_config: true when Reached. Its outcome is kept as the last one
// (last_probe_outcome).
bool is_platform_reachable(std::string_view address,
                           std::chrono::milliseconds attempt_limit = config::kProbeAttemptTimeout);

// The same for the built-in platform address (PlatformProbeAddress).
bool is_platform_reachable();

// The engine that is_platform_reachable asks behind a proxy auto-configuration, from now on; the
// setup step gives it before the first probe. Any thread.
void use_engine_for_auto_config(EngineProbe engine);

// The outcome of the last is_platform_reachable that ended in this process; Unreachable before
// the first. Any thread.
ProbeOutcome last_probe_outcome();

}  // namespace quillomar::connectivity
