// SPDX-License-Identifier: MIT
#include "base/proxy_route.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/port.h"

namespace quillomar::base {
namespace {

std::string variable(const char* lower, const char* upper) {
  if (const char* value = std::getenv(lower)) return value;
  if (const char* value = std::getenv(upper)) return value;
  return {};
}

std::vector<std::string_view> entries(std::string_view list) {
  std::vector<std::string_view> found;
  while (!list.empty()) {
    auto end = list.find_first_of(",;");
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
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() && matches(pattern.substr(1), text.substr(1));
}

// "host", "host:port", "[v6]" or "[v6]:port"; the port is nullopt when none is given.
struct HostAndPort {
  std::string_view host;
  std::optional<std::uint16_t> port;
  bool valid = true;
};

HostAndPort split_host_port(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    auto close = text.find(']');
    if (close == std::string_view::npos) return {{}, {}, false};
    HostAndPort result{text.substr(1, close - 1), {}, true};
    std::string_view rest = text.substr(close + 1);
    if (rest.empty()) return result;
    if (rest.front() != ':' || !(result.port = parse_port(rest.substr(1)))) result.valid = false;
    return result;
  }
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return {text, {}, true};
  if (text.find(':') != colon) return {text, {}, true};  // a bare IPv6 address
  HostAndPort result{text.substr(0, colon), parse_port(text.substr(colon + 1)), true};
  result.valid = result.port.has_value();
  return result;
}

bool always_direct(const std::string& host) {
  return host == "localhost" || (host.size() > 10 && host.ends_with(".localhost")) || host.starts_with("127.") ||
         host == "::1";
}

bool bypassed(std::string_view no_proxy, const std::string& host, std::uint16_t port) {
  for (std::string_view entry : entries(no_proxy)) {
    if (entry == "*") return true;
    if (auto scheme = entry.find("://"); scheme != std::string_view::npos) entry.remove_prefix(scheme + 3);
    HostAndPort rule = split_host_port(entry);
    if (!rule.valid || rule.host.empty()) continue;
    if (rule.port && *rule.port != port) continue;
    std::string pattern = to_lower_ascii(rule.host);
    if (!pattern.starts_with('*')) pattern = "*" + pattern;
    if (matches(pattern, host)) return true;
  }
  return false;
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
      return {};
    }
  }
  if (auto slash = text.find('/'); slash != std::string_view::npos) text = text.substr(0, slash);
  if (auto at = text.rfind('@'); at != std::string_view::npos) text.remove_prefix(at + 1);
  HostAndPort proxy = split_host_port(text);
  if (!proxy.valid || proxy.host.empty()) return {};
  return {kind, std::string(proxy.host), proxy.port.value_or(default_port)};
}

}  // namespace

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
  if (always_direct(name)) return {};
  if (!trimmed(variables.auto_proxy).empty()) return {ProxyRoute::Kind::AutoConfig, {}, 0};
  const std::string& proxy = trimmed(variables.all_proxy).empty() ? variables.https_proxy : variables.all_proxy;
  if (trimmed(proxy).empty() || bypassed(variables.no_proxy, name, port)) return {};
  return proxy_from(proxy);
}

}  // namespace quillomar::base
