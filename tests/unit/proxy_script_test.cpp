// SPDX-License-Identifier: MIT
// The script that applies the desktop's proxy answer to the platform's hosts only.
#include "base/proxy_script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillomar::base {
namespace {

struct ScriptRow {
  const char* name;
  std::vector<std::string> answer;
  const char* no_proxy;
  // The routes the platform's hosts take; nothing: no script at all.
  std::optional<std::string> routes;
  std::vector<std::string> direct_patterns;  // no_proxy's names, sent direct first
};

void PrintTo(const ScriptRow& row, std::ostream* out) { *out << row.name; }

class DesktopProxyScript : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(DesktopProxyScript, SendsOnlyThePlatformsHostsTheDesktopsWay) {
  const ScriptRow& row = GetParam();
  const std::optional<std::string> script = desktop_proxy_script(row.answer, "quillomar.ai", row.no_proxy);
  ASSERT_EQ(script.has_value(), row.routes.has_value()) << script.value_or("");
  if (!script) return;
  std::string expected = "function FindProxyForURL(url, host) {\n  host = host.toLowerCase();\n";
  for (const std::string& pattern : row.direct_patterns) {
    expected += "  if (shExpMatch(host, \"" + pattern + "\")) return \"DIRECT\";\n";
  }
  expected += "  if (host == \"quillomar.ai\" || dnsDomainIs(host, \".quillomar.ai\")) return \"" + *row.routes +
              "\";\n  return \"DIRECT\";\n}\n";
  EXPECT_EQ(*script, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DesktopProxyScript,
    ::testing::Values(
        ScriptRow{"HttpProxy", {"http://proxy.example:3128"}, "", "PROXY proxy.example:3128", {}},
        ScriptRow{"RoutesInTheirOrder", {"http://a.example:1", "socks5://b.example", "direct://"}, "",
                  "PROXY a.example:1; SOCKS5 b.example:1080; DIRECT", {}},
        ScriptRow{"DefaultPorts", {"http://h", "https://t", "socks://s", "socks4://f"}, "",
                  "PROXY h:80; HTTPS t:443; SOCKS5 s:1080; SOCKS4 f:1080", {}},
        ScriptRow{"CredentialsLeftOut", {"http://user:secret@proxy.example:8080/"}, "", "PROXY proxy.example:8080", {}},
        ScriptRow{"UnknownSchemeLeftOut", {"ftp://x.example:21", "http://p.example:3128"}, "",
                  "PROXY p.example:3128", {}},
        ScriptRow{"DirectOnlyMeansNoScript", {"direct://"}, "", std::nullopt, {}},
        ScriptRow{"EmptyAnswerMeansNoScript", {}, "", std::nullopt, {}},
        ScriptRow{"NoProxyNamesStayDirect", {"http://p.example:3128"}, "other.quillomar.ai, .cdn.example",
                  "PROXY p.example:3128", {"*other.quillomar.ai", "*.cdn.example"}},
        ScriptRow{"NoProxyForAnotherPortDoesNotCount", {"http://p.example:3128"}, "other.quillomar.ai:8443",
                  "PROXY p.example:3128", {}},
        ScriptRow{"NoProxyStarMeansNoScript", {"http://p.example:3128"}, "*", std::nullopt, {}},
        ScriptRow{"NoProxyDomainMeansNoScript", {"http://p.example:3128"}, "localhost,quillomar.ai", std::nullopt, {}},
        // Text the engine runs: nothing that could end one of its strings gets in.
        ScriptRow{"UnsafeProxyHostLeftOut", {"http://evil\");x(\"/", "http://p.example:3128"}, "",
                  "PROXY p.example:3128", {}},
        ScriptRow{"UnsafeNoProxyEntryLeftOut", {"http://p.example:3128"}, "a\"b.example",
                  "PROXY p.example:3128", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::base
