// SPDX-License-Identifier: MIT
// The routes a proxy auto-configuration script chooses for the platform, the way the web engine
// asks it: the script is fetched directly (http:// or file://), and FindProxyForURL is called with
// "https://host/" (":port" when not 443; an https address's path and query are never shown to the
// script) and the host. A script that cannot be fetched or run, or answers nothing usable, means
// a direct connection, as it does for the engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/proxy_route.h"

namespace quillomar::connectivity {

// The program that runs a script (pacparser's pactester: "-p - -u URL -h HOST", the script on its
// standard input, the answer on its standard output), and how long it may take, its own name
// lookups (dnsResolve, isInNet) included; it is ended at that limit.
struct AutoConfigRunner {
  std::string program;
  std::chrono::milliseconds limit;
};

// Fetching waits at most attempt for the connection and again for the whole answer, and lookup
// for the script's host name. The last script fetched from script_address is used when a later
// fetch fails, as the engine keeps the script it has. Any thread, several at once.
std::vector<base::ProxyRoute> auto_config_routes(std::string_view script_address, std::string_view host,
                                                 std::uint16_t port, const AutoConfigRunner& runner,
                                                 std::chrono::milliseconds attempt, std::chrono::milliseconds lookup);

}  // namespace quillomar::connectivity
