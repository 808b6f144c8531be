// SPDX-License-Identifier: MIT
#include "base/proxy_route.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/port.h"

namespace quillomar::base {
namespace {

// Works out from the proxy variables how a host is reached, and takes apart the answer of an
// auto-configuration script. proxy_route_for lower-cases the host, has bypassed test it against
// the no_proxy entries and the implicit ranges, and only then lets proxy_from parse the proxy
// text. proxy_from and auto_config_entry both hand the host part to proxy_at, which relies on
// split_host_port. A default ProxyRoute means Direct, and that is also what proxy_at answers for a
// text that does not parse.
std::string variable(const char* lower, const char* upper) {
  // A lower-case variable that is set but empty still wins: getenv answers a non-null pointer for
  // it, so the upper-case one is not looked at.
  if (const char* value = std::getenv(lower)) return value;
  if (const char* value = std::getenv(upper)) return value;
  return {};
}

// The entries are views into list and must not outlive its text.
std::vector<std::string_view> entries(std::string_view list) {
  std::vector<std::string_view> found;
  while (!list.empty()) {
    auto end = list.find_first_of(",;");
    // Without a further separator end is npos and substr takes the whole rest. Blank pieces, as in
    // "a,,b", are dropped.
    if (auto entry = trimmed(list.substr(0, end)); !entry.empty()) found.push_back(entry);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return found;
}

// Glob matching with "*" only; both sides already lower case.
bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    // The star may stand for nothing up to the whole of text, hence <=. "*a" against "ba" fails at
    // skip 0 and matches at skip 1.
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && matches(pattern.substr(1), text.substr(1));
}

// A literal IPv4 or IPv6 address (without brackets): its family and bytes.
struct IpAddress {
  int family = 0;
  std::array<unsigned char, 16> bytes{};
  unsigned bits() const { return family == AF_INET ? 32 : 128; }
};

std::optional<IpAddress> ip_literal(std::string_view text) {
  // inet_pton needs a terminated string, which a view does not promise.
  const std::string host(text);
  IpAddress address;
  if (::inet_pton(AF_INET, host.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET;
  } else if (::inet_pton(AF_INET6, host.c_str(), address.bytes.data()) == 1) {
    address.family = AF_INET6;
  } else {
    return std::nullopt;
  }
  return address;
}

// Whether a and b are of one family and their first prefix_bits agree.
bool same_prefix(const IpAddress& a, const IpAddress& b, unsigned prefix_bits) {
  // The length test also keeps the byte index inside the address: a prefix of 33 bits matches no
  // IPv4 address.
  if (a.family != b.family || prefix_bits > a.bits()) return false;
  for (unsigned bit = 0; bit < prefix_bits; ++bit) {
    // Bits count from the top of each byte: bit 9 is mask 0x40 of byte 1.
    const unsigned mask = 0x80u >> (bit % 8);
    if ((a.bytes[bit / 8] & mask) != (b.bytes[bit / 8] & mask)) return false;
  }
  return true;
}

// "address/bits" (CIDR): whether the literal address host lies in that range.
bool in_range(std::string_view range, const std::optional<IpAddress>& host) {
  // Both callers pass a range that contains a slash.
  auto slash = range.find('/');
  std::optional<IpAddress> first = ip_literal(range.substr(0, slash));
  std::string_view bits = range.substr(slash + 1);
  // At most three digits keeps stoi from throwing; a value such as 999 gets through here and is
  // refused by same_prefix.
  if (!host || !first || bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != bits.npos) {
    return false;
  }
  return same_prefix(*first, *host, static_cast<unsigned>(std::stoi(std::string(bits))));
}

// The engine's implicit bypass: localhost, names under .localhost, loopback and link-local addresses.
bool implicitly_direct(const std::string& host, const std::optional<IpAddress>& address) {
  // ".localhost" is 10 characters long, so a longer host has something before the dot.
  if (host == "localhost" || (host.size() > 10 && host.ends_with(".localhost"))) return true;
  for (const char* range : {"127.0.0.0/8", "169.254.0.0/16", "::1/128", "fe80::/10"}) {
    if (in_range(range, address)) return true;
  }
  return false;
}

bool bypassed_by(std::string_view entry, const std::string& host, const std::optional<IpAddress>& address,
                 std::uint16_t port) {
  if (entry == "*") return true;
  // An IPv6 literal has no dot either; the address test keeps it from passing as a local name.
  if (entry == "<local>") return host.find('.') == std::string::npos && !address;
  const bool has_scheme = entry.find("://") != std::string_view::npos;
  if (!has_scheme && entry.find('/') != std::string_view::npos) return in_range(entry, address);
  if (has_scheme) entry.remove_prefix(entry.find("://") + 3);
  HostAndPort rule = split_host_port(entry);
  if (!rule.valid || rule.host.empty()) return false;
  if (rule.port && *rule.port != port) return false;
  if (std::optional<IpAddress> literal = ip_literal(rule.host)) {
    // Comparing bytes over the full length makes different spellings of one address equal, such as
    // "::1" and "0:0:0:0:0:0:0:1".
    return address && same_prefix(*literal, *address, literal->bits());
  }
  std::string pattern = to_lower_ascii(rule.host);
  // "example.com" becomes "*example.com", a plain text suffix that need not start at a dot;
  // ".example.com" matches only names with something before that dot, or that very text.
  if (!pattern.starts_with('*')) pattern = "*" + pattern;
  return matches(pattern, host);
}

// Whether no_proxy, or the implicit bypass unless "<-loopback>" takes it away, sends host:port
// direct. host is lower case, without brackets.
bool bypassed(std::string_view no_proxy, const std::string& host, std::uint16_t port) {
  const std::optional<IpAddress> address = ip_literal(host);
  bool implicit = true;
  for (std::string_view entry : entries(no_proxy)) {
    if (entry == "<-loopback>") {
      implicit = false;
    } else if (bypassed_by(entry, host, address, port)) {
      return true;
    }
  }
  // Tested after the loop, so "<-loopback>" counts wherever it stands in the list.
  return implicit && implicitly_direct(host, address);
}

ProxyRoute proxy_at(ProxyRoute::Kind kind, std::string_view text, std::uint16_t default_port) {
  HostAndPort proxy = split_host_port(text);
  if (!proxy.valid || proxy.host.empty()) return {};
  return {kind, std::string(proxy.host), proxy.port.value_or(default_port)};
}

ProxyRoute proxy_from(std::string_view text) {
  text = trimmed(text);
  ProxyRoute::Kind kind = ProxyRoute::Kind::Http;
  std::uint16_t default_port = 80;
  if (auto scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
    const std::string scheme = to_lower_ascii(text.substr(0, scheme_end));
    text.remove_prefix(scheme_end + 3);
    if (scheme == "https") {
      kind = ProxyRoute::Kind::Unprobed;
      default_port = 443;
    } else if (scheme == "socks" || scheme == "socks4" || scheme == "socks5" || scheme == "socks5h") {
      kind = ProxyRoute::Kind::Unprobed;
      default_port = 1080;
    } else if (scheme != "http") {
      // An unknown scheme gives the Direct route.
      return {};
    }
  }
  if (auto slash = text.find('/'); slash != std::string_view::npos) text = text.substr(0, slash);
  // "user:pw@host:3128/" has lost its slash above and becomes "host:3128" here. The last "@" is
  // taken, so one inside the password does no harm.
  if (auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
  return proxy_at(kind, text, default_port);
}

// One entry of an auto-configuration answer; nullopt when it is left out.
std::optional<ProxyRoute> auto_config_entry(std::string_view entry) {
  auto space = entry.find_first_of(" \t");
  const std::string type = to_lower_ascii(entry.substr(0, space));
  // "DIRECT" has to stand alone; with anything after it the entry is left out.
  if (type == "direct") return space == std::string_view::npos ? std::optional(ProxyRoute{}) : std::nullopt;
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view where = trimmed(entry.substr(space));
  ProxyRoute route;
  if (type == "proxy" || type == "http") {
    route = proxy_at(ProxyRoute::Kind::Http, where, 80);
  } else if (type == "https") {
    route = proxy_at(ProxyRoute::Kind::Unprobed, where, 443);
  } else if (type == "socks" || type == "socks4" || type == "socks5") {
    route = proxy_at(ProxyRoute::Kind::Unprobed, where, 1080);
  }
  // Still Direct here means an unknown type or a host that did not parse, since a real "DIRECT"
  // has returned above.
  if (route.kind == ProxyRoute::Kind::Direct) return std::nullopt;
  return route;
}

}  // namespace

HostAndPort split_host_port(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos) return {{}, {}, false};
    HostAndPort result{text.substr(1, close - 1), {}, true};
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return result;
    // parse_port fails on empty text, so "[::1]:" is invalid, as is "[::1]x".
    if (rest.front() != ':' || !(result.port = parse_port(rest.substr(1)))) result.valid = false;
    return result;
  }
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return {text, {}, true};
  if (text.find(':') != colon) return {text, {}, true};  // a bare IPv6 address
  // "host:80" gives port 80; "host:" and "host:x" are invalid.
  HostAndPort result{text.substr(0, colon), parse_port(text.substr(colon + 1)), true};
  result.valid = result.port.has_value();
  return result;
}

ProxyVariables proxy_variables_from_environment() {
  return {variable("auto_proxy", "AUTO_PROXY"), variable("all_proxy", "ALL_PROXY"),
          variable("https_proxy", "HTTPS_PROXY"), variable("no_proxy", "NO_PROXY")};
}

bool names_a_proxy(const ProxyVariables& variables) {
  return !trimmed(variables.auto_proxy).empty() || !trimmed(variables.all_proxy).empty() ||
         !trimmed(variables.https_proxy).empty();
}

ProxyRoute proxy_route_for(const ProxyVariables& variables, std::string_view host, std::uint16_t port) {
  const std::string name = to_lower_ascii(host);
  if (!trimmed(variables.auto_proxy).empty()) {
    // The empty list leaves just the implicit bypass: no_proxy has no say when auto_proxy is set.
    if (bypassed({}, name, port)) return {};
    return {ProxyRoute::Kind::AutoConfig, {}, 0};
  }
  // An all_proxy of nothing but spaces counts as unset and gives way to https_proxy.
  const std::string& proxy = trimmed(variables.all_proxy).empty() ? variables.https_proxy : variables.all_proxy;
  if (trimmed(proxy).empty() || bypassed(variables.no_proxy, name, port)) return {};
  return proxy_from(proxy);
}

std::vector<ProxyRoute> routes_from_auto_config(std::string_view answer) {
  std::vector<ProxyRoute> routes;
  while (!answer.empty()) {
    auto end = answer.find(';');
    if (auto entry = trimmed(answer.substr(0, end)); !entry.empty()) {
      // If every entry is left out the result is empty, which differs from one Direct route.
      if (auto route = auto_config_entry(entry)) routes.push_back(std::move(*route));
    }
    if (end == std::string_view::npos) break;
    answer.remove_prefix(end + 1);
  }
  return routes;
}

}  // namespace quillomar::base
