// SPDX-License-Identifier: MIT
// The route the web engine takes to the platform, from the environment's proxy variables.
#include "base/proxy_route.h"

#include <gtest/gtest.h>

namespace quillomar::base {
namespace {

using Kind = ProxyRoute::Kind;

struct RouteRow {
  const char* name;
  ProxyVariables variables;
  const char* host;
  std::uint16_t port;
  ProxyRoute route;
};

void PrintTo(const RouteRow& row, std::ostream* out) { *out << row.name; }

class ProxyRouteFor : public ::testing::TestWithParam<RouteRow> {};

TEST_P(ProxyRouteFor, FollowsTheEngine) {
  const RouteRow& row = GetParam();
  EXPECT_EQ(proxy_route_for(row.variables, row.host, row.port), row.route);
}

constexpr const char* kHost = "app.quillomar.ai";
const ProxyRoute kDirect{};
const ProxyRoute kProxy{Kind::Http, "proxy.example", 3128};

ProxyVariables https(std::string proxy, std::string no_proxy = {}) { return {{}, {}, proxy, no_proxy}; }

INSTANTIATE_TEST_SUITE_P(
    Environment, ProxyRouteFor,
    ::testing::Values(
        RouteRow{"NoVariables", {}, kHost, 443, kDirect},
        RouteRow{"HttpsProxy", https("http://proxy.example:3128"), kHost, 443, kProxy},
        RouteRow{"WithoutScheme", https("proxy.example:3128"), kHost, 443, kProxy},
        RouteRow{"TrailingSlashAndCredentials", https("http://user:secret@proxy.example:3128/"), kHost, 443, kProxy},
        RouteRow{"DefaultPortIs80", https("http://proxy.example"), kHost, 443, {Kind::Http, "proxy.example", 80}},
        RouteRow{"IPv6Proxy", https("http://[::1]:3128"), kHost, 443, {Kind::Http, "::1", 3128}},
        RouteRow{"AllProxyWinsOverHttps", {{}, "http://all.example:1", "http://proxy.example:3128", {}}, kHost, 443,
                 {Kind::Http, "all.example", 1}},
        RouteRow{"SocksIsOnlyReached", {{}, "socks5://proxy.example:1080", {}, {}}, kHost, 443,
                 {Kind::Unprobed, "proxy.example", 1080}},
        RouteRow{"TlsProxyIsOnlyReached", https("https://proxy.example"), kHost, 443,
                 {Kind::Unprobed, "proxy.example", 443}},
        RouteRow{"UnknownSchemeIsNoProxy", https("ftp://proxy.example:21"), kHost, 443, kDirect},
        RouteRow{"BadPortIsNoProxy", https("http://proxy.example:99999"), kHost, 443, kDirect},
        RouteRow{"AutoConfigDecides", {"http://wpad.example/proxy.pac", {}, "http://proxy.example:3128", {}}, kHost,
                 443, {Kind::AutoConfig, {}, 0}},
        RouteRow{"NoProxyStar", https("proxy.example:3128", "*"), kHost, 443, kDirect},
        RouteRow{"NoProxyExactHost", https("proxy.example:3128", "app.quillomar.ai"), kHost, 443, kDirect},
        RouteRow{"NoProxyDomainSuffix", https("proxy.example:3128", "quillomar.ai"), kHost, 443, kDirect},
        RouteRow{"NoProxyDotSuffix", https("proxy.example:3128", ".quillomar.ai"), kHost, 443, kDirect},
        RouteRow{"NoProxyCaseInsensitive", https("proxy.example:3128", "QUILLOMAR.AI"), kHost, 443, kDirect},
        RouteRow{"NoProxyWildcard", https("proxy.example:3128", "*.quillomar.*"), kHost, 443, kDirect},
        RouteRow{"NoProxyListWithSpaces", https("proxy.example:3128", "intranet, ;quillomar.ai "), kHost, 443, kDirect},
        RouteRow{"NoProxyOtherHost", https("proxy.example:3128", "example.com,intranet"), kHost, 443, kProxy},
        RouteRow{"NoProxyLongerSuffix", https("proxy.example:3128", "www.app.quillomar.ai"), kHost, 443, kProxy},
        RouteRow{"NoProxyMatchingPort", https("proxy.example:3128", "quillomar.ai:443"), kHost, 443, kDirect},
        RouteRow{"NoProxyOtherPort", https("proxy.example:3128", "quillomar.ai:8443"), kHost, 443, kProxy},
        RouteRow{"NoProxyWithScheme", https("proxy.example:3128", "https://app.quillomar.ai"), kHost, 443, kDirect},
        RouteRow{"LocalhostAlwaysDirect", https("proxy.example:3128"), "localhost", 443, kDirect},
        RouteRow{"LoopbackAlwaysDirect", https("proxy.example:3128"), "127.0.0.1", 443, kDirect},
        RouteRow{"LoopbackV6AlwaysDirect", https("proxy.example:3128"), "::1", 443, kDirect},
        RouteRow{"OtherAddressProxied", https("proxy.example:3128"), "10.1.2.3", 443, kProxy}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::base
