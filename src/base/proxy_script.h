// SPDX-License-Identifier: MIT
// A proxy auto-configuration script that applies the desktop's proxy answer for one address only
// to the hosts it was asked for, so the answer for the platform never becomes the proxy of every
// host the web engine reaches.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillomar::base {

// The script for the desktop proxy resolver's answer (its URIs in order: "http://host:port",
// "https://…", "socks://…", "socks4://…", "socks5://…", "direct://"; user and password are left
// out) for the hosts of domain (domain itself and every name under it). Those hosts take the
// answer's routes in its order, except the ones no_proxy lists by name (host suffixes and "*"
// patterns, as proxy_route_for reads them; an entry with a port other than 443 does not count);
// every other host goes direct. nullopt when the answer holds no proxy, or no_proxy bypasses the
// domain itself ("*" among them), or nothing of it can be used. Only host names and ports of safe
// characters reach the script: it is text the engine runs.
std::optional<std::string> desktop_proxy_script(const std::vector<std::string>& answer, std::string_view domain,
                                                std::string_view no_proxy);

}  // namespace quillomar::base
