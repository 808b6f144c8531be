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
        RouteRow{"OtherAddressProxied", https("proxy.example:3128"), "10.1.2.3", 443, kProxy},
        RouteRow{"LinkLocalAlwaysDirect", https("proxy.example:3128"), "169.254.10.1", 443, kDirect},
        RouteRow{"LinkLocalV6AlwaysDirect", https("proxy.example:3128"), "fe80::1", 443, kDirect},
        RouteRow{"MinusLoopbackProxiesLoopback", https("proxy.example:3128", "<-loopback>"), "127.0.0.1", 443, kProxy},
        RouteRow{"MinusLoopbackProxiesLocalhost", https("proxy.example:3128", "<-loopback>"), "localhost", 443, kProxy},
        RouteRow{"CidrCoversAddress", https("proxy.example:3128", "10.0.0.0/8"), "10.1.2.3", 443, kDirect},
        RouteRow{"CidrMissesAddress", https("proxy.example:3128", "10.0.0.0/8"), "11.1.2.3", 443, kProxy},
        RouteRow{"CidrBitsWithinAByte", https("proxy.example:3128", "192.168.0.0/23"), "192.168.1.9", 443, kDirect},
        RouteRow{"CidrBitsPastTheRange", https("proxy.example:3128", "192.168.0.0/23"), "192.168.2.9", 443, kProxy},
        RouteRow{"CidrNeverMatchesAName", https("proxy.example:3128", "0.0.0.0/0"), kHost, 443, kProxy},
        RouteRow{"CidrV6", https("proxy.example:3128", "fd00::/8"), "fd12::7", 443, kDirect},
        RouteRow{"CidrOtherFamily", https("proxy.example:3128", "::/0"), "10.1.2.3", 443, kProxy},
        RouteRow{"CidrLongerThanTheAddress", https("proxy.example:3128", "10.0.0.0/33"), "10.1.2.3", 443, kProxy},
        RouteRow{"CidrWithoutBits", https("proxy.example:3128", "10.0.0.0/"), "10.1.2.3", 443, kProxy},
        RouteRow{"AddressEntryIsExact", https("proxy.example:3128", "0.1.2.3"), "10.1.2.3", 443, kProxy},
        RouteRow{"AddressEntryMatches", https("proxy.example:3128", "10.1.2.3"), "10.1.2.3", 443, kDirect},
        RouteRow{"V6EntryInAnyWriting", https("proxy.example:3128", "[fd00:0:0::7]:443"), "fd00::7", 443, kDirect},
        RouteRow{"LocalCoversNamesWithoutDot", https("proxy.example:3128", "<local>"), "intranet", 443, kDirect},
        RouteRow{"LocalSparesDottedNames", https("proxy.example:3128", "<local>"), kHost, 443, kProxy},
        RouteRow{"AutoConfigKeepsImplicitBypass", {"http://wpad.example/proxy.pac", {}, {}, {}}, "localhost", 443,
                 kDirect},
        RouteRow{"AutoConfigIgnoresNoProxy", {"http://wpad.example/proxy.pac", {}, {}, "quillomar.ai"}, kHost, 443,
                 {Kind::AutoConfig, {}, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A proxy auto-configuration script's answer, read as the engine reads it.
struct AnswerRow {
  const char* name;
  const char* answer;
  std::vector<ProxyRoute> routes;
};

void PrintTo(const AnswerRow& row, std::ostream* out) { *out << row.name; }

class AutoConfigAnswer : public ::testing::TestWithParam<AnswerRow> {};

TEST_P(AutoConfigAnswer, GivesTheRoutesInOrder) {
  EXPECT_EQ(routes_from_auto_config(GetParam().answer), GetParam().routes);
}

INSTANTIATE_TEST_SUITE_P(
    Script, AutoConfigAnswer,
    ::testing::Values(
        AnswerRow{"Direct", "DIRECT", {kDirect}},
        AnswerRow{"Proxy", "PROXY proxy.example:3128", {kProxy}},
        AnswerRow{"FallbackList", "PROXY proxy.example:3128; DIRECT", {kProxy, kDirect}},
        AnswerRow{"TypeInAnyCase", "proxy proxy.example:3128;direct", {kProxy, kDirect}},
        AnswerRow{"HttpAndDefaultPort", "HTTP proxy.example", {{Kind::Http, "proxy.example", 80}}},
        AnswerRow{"TlsAndSocks", "HTTPS tls.example; SOCKS5 s.example:9050; SOCKS s4.example",
                  {{Kind::Unprobed, "tls.example", 443}, {Kind::Unprobed, "s.example", 9050},
                   {Kind::Unprobed, "s4.example", 1080}}},
        AnswerRow{"V6Proxy", "PROXY [::1]:3128", {{Kind::Http, "::1", 3128}}},
        AnswerRow{"UnknownTypeLeftOut", "QUIC q.example:443; PROXY proxy.example:3128", {kProxy}},
        AnswerRow{"ProxyWithoutHostLeftOut", "PROXY ; PROXY :3128; DIRECT", {kDirect}},
        AnswerRow{"BadPortLeftOut", "PROXY proxy.example:70000", {}},
        AnswerRow{"DirectWithTextLeftOut", "DIRECT proxy.example", {}},
        AnswerRow{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::base
