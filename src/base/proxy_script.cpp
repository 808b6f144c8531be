// SPDX-License-Identifier: MIT
#include "base/proxy_script.h"

#include "base/ascii.h"
#include "base/proxy_route.h"

namespace quillomar::base {
namespace {

// Letters, digits, dots, dashes and underscores (and "*" in a pattern): nothing that could end a
// string of the script.
bool safe_name(std::string_view text, bool pattern) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!plain && !(pattern && c == '*')) return false;
  }
  return true;
}

// One route of the answer as the script writes it ("PROXY host:port", ...), or nothing.
std::optional<std::string> route_of(std::string_view uri) {
  const std::string text = to_lower_ascii(trimmed(uri));
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return std::nullopt;
  const std::string scheme = text.substr(0, scheme_end);
  if (scheme == "direct") return "DIRECT";
  std::string_view rest = std::string_view(text).substr(scheme_end + 3);
  rest = rest.substr(0, rest.find('/'));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  const HostAndPort proxy = split_host_port(rest);
  if (!proxy.valid || proxy.host.find(':') != std::string_view::npos || !safe_name(proxy.host, false)) {
    return std::nullopt;
  }
  std::string type;
  std::uint16_t port = 0;
  if (scheme == "http") {
    type = "PROXY", port = 80;
  } else if (scheme == "https") {
    type = "HTTPS", port = 443;
  } else if (scheme == "socks" || scheme == "socks5") {
    type = "SOCKS5", port = 1080;
  } else if (scheme == "socks4") {
    type = "SOCKS4", port = 1080;
  } else {
    return std::nullopt;
  }
  return type + " " + std::string(proxy.host) + ":" + std::to_string(proxy.port.value_or(port));
}

// no_proxy's name entries that apply to https (port 443), as the script's shExpMatch patterns.
std::vector<std::string> bypass_patterns(std::string_view no_proxy) {
  std::vector<std::string> patterns;
  while (!no_proxy.empty()) {
    const auto end = no_proxy.find_first_of(",;");
    std::string_view entry = trimmed(no_proxy.substr(0, end));
    no_proxy.remove_prefix(end == std::string_view::npos ? no_proxy.size() : end + 1);
    if (auto scheme_end = entry.find("://"); scheme_end != std::string_view::npos) entry.remove_prefix(scheme_end + 3);
    const HostAndPort rule = split_host_port(entry);
    if (!rule.valid || (rule.port && *rule.port != 443)) continue;
    std::string pattern = to_lower_ascii(rule.host);
    if (!safe_name(pattern, true)) continue;
    if (!pattern.starts_with('*')) pattern.insert(0, "*");
    patterns.push_back(std::move(pattern));
  }
  return patterns;
}

}  // namespace

std::optional<std::string> desktop_proxy_script(const std::vector<std::string>& answer, std::string_view domain,
                                                std::string_view no_proxy) {
  const std::string name = to_lower_ascii(domain);
  if (!safe_name(name, false)) return std::nullopt;
  std::string routes;
  bool proxied = false;
  for (const std::string& uri : answer) {
    const std::optional<std::string> route = route_of(uri);
    if (!route) continue;
    proxied = proxied || *route != "DIRECT";
    routes += (routes.empty() ? "" : "; ") + *route;
  }
  if (!proxied) return std::nullopt;
  // Bypassed as no_proxy reads it for the domain itself: the desktop's answer is not taken at all.
  if (proxy_route_for({{}, {}, "http://proxy.invalid", std::string(no_proxy)}, name, 443).kind ==
      ProxyRoute::Kind::Direct) {
    return std::nullopt;
  }
  std::string script = "function FindProxyForURL(url, host) {\n  host = host.toLowerCase();\n";
  for (const std::string& pattern : bypass_patterns(no_proxy)) {
    script += "  if (shExpMatch(host, \"" + pattern + "\")) return \"DIRECT\";\n";
  }
  script += "  if (host == \"" + name + "\" || dnsDomainIs(host, \"." + name + "\")) return \"" + routes + "\";\n";
  script += "  return \"DIRECT\";\n}\n";
  return script;
}

}  // namespace quillomar::base
