// SPDX-License-Identifier: MIT
// Whether the live platform can be reached right now: one TCP connection to its HTTPS port,
// closed as soon as it is established. No TLS is begun, nothing is sent and nothing is read.
#pragma once

#include <chrono>
#include <string_view>

#include "config/settings.h"

namespace quillomar::connectivity {

// Turns address into socket addresses: a literal "a.b.c.d:port" or "[v6]:port" is the one address;
// anything else is split at its last colon into a host, resolved with getaddrinfo (stream
// sockets, any family, IPv4 and IPv6 results in the resolver's order), and a 16-bit port.
// Then tries one non-blocking TCP connection per address, in that order, each limited to
// attempt_limit on the monotonic clock. The first connection that is established is closed at
// once and the answer is true; every other outcome (malformed address, resolver failure, no
// address, refused, unreachable, timed out) answers false or moves on to the next address.
// Nothing is logged and no socket stays open.
//
// Blocks the calling thread for the resolution plus up to attempt_limit per address. Keeps no
// state between calls: any thread, several threads at once.
bool is_platform_reachable(std::string_view address,
                           std::chrono::milliseconds attempt_limit = config::kProbeAttemptTimeout);

// The same for the built-in platform address (PlatformProbeAddress).
bool is_platform_reachable();

}  // namespace quillomar::connectivity
