// SPDX-License-Identifier: MIT
// Which way the web engine takes to an https address when its proxy comes from the environment,
// so that a connection of the program's own (the reachability probe) goes the same way. The engine reads auto_proxy, all_proxy,
// https_proxy and no_proxy, each in lower case and else in upper case: all_proxy serves every
// scheme, else https_proxy serves https; no_proxy lists hosts that go direct.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillomar::base {

struct ProxyVariables {
  std::string auto_proxy;   // a proxy auto-configuration address
  std::string all_proxy;
  std::string https_proxy;
  std::string no_proxy;
};

// The variables of this process's environment.
ProxyVariables proxy_variables_from_environment();

// Whether any of them names a proxy or a proxy auto-configuration.
bool names_a_proxy(const ProxyVariables& variables);

struct ProxyRoute {
  enum class Kind {
    Direct,      // a TCP connection to the address itself
    Http,        // an HTTP proxy: a CONNECT to the address through it
    Unprobed,    // a proxy the probe does not speak (SOCKS, TLS to the proxy): reached only
    AutoConfig,  // the proxy auto-configuration script at variables.auto_proxy decides
  };
  Kind kind = Kind::Direct;
  std::string proxy_host;  // without brackets; empty when Direct or AutoConfig
  std::uint16_t proxy_port = 0;

  bool operator==(const ProxyRoute&) const = default;
};

// The route to host:port (an https address). no_proxy entries are separated by commas or
// semicolons, with spaces around them ignored, and read as the engine reads them: "*" bypasses
// every host; "address/bits" (CIDR) bypasses literal addresses in that range, never a name;
// a literal address ("[v6]" with a port) bypasses that address; "<local>" bypasses names without a
// dot; "<-loopback>" takes the implicit bypass away; any other entry is a host suffix, matched
// without regard to case ("example.com" also matches "www.example.com"; "*" inside an entry matches
// any run of characters). An entry may start with a scheme, and one with ":port" bypasses only that
// port. Implicitly, localhost, names under .localhost, and loopback and link-local addresses go
// direct, also before a proxy auto-configuration. A proxy is "[scheme://][user:password@]host[:port][/]": no scheme or http
// (port 80 by default) is an HTTP proxy; https, socks, socks4 and socks5 are proxies the probe
// only reaches; an entry that does not parse means no proxy.
ProxyRoute proxy_route_for(const ProxyVariables& variables, std::string_view host, std::uint16_t port);

// The routes of a proxy auto-configuration script's answer, in its order, to be tried in turn:
// entries separated by ";", each "DIRECT" or a type and "host[:port]", the type without regard to
// case: PROXY or HTTP (an HTTP proxy, port 80 by default), HTTPS (443), SOCKS, SOCKS4 or SOCKS5
// (1080). Entries of another type or without a valid host are left out.
std::vector<ProxyRoute> routes_from_auto_config(std::string_view answer);

// "host", "host:port", "[v6]" or "[v6]:port"; the port is nullopt when none is given, valid false
// when the brackets or the port do not parse.
struct HostAndPort {
  std::string_view host;
  std::optional<std::uint16_t> port;
  bool valid = true;
};
HostAndPort split_host_port(std::string_view text);

}  // namespace quillomar::base
