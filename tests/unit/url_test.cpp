// SPDX-License-Identifier: MIT
#include "config/url.h"

#include <gtest/gtest.h>

#include <clocale>

#include "base/ascii.h"
#include "support/scoped_locale.h"

namespace quillomar::config {
namespace {

// Pins how Url::parse splits an address into its parts, which addresses it refuses, and when two
// parsed addresses share an origin. Accepted and refused addresses stand in one table; a refused
// row ends after its parses flag, and the defaults left in its other fields are not compared. A
// separate test repeats parsing under a Turkish character locale, because the table alone would
// not show a dependence on the C library's letter rules.
struct UrlCase {
  const char* name;
  const char* text;
  bool parses;
  const char* scheme = "";
  const char* host = "";
  int port = -1;  // explicit port, -1 for none
  const char* path = "";
  const char* fragment = "";
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.text; }

class UrlParse : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlParse, SplitsTheAddress) {
  const UrlCase& c = GetParam();
  auto url = Url::parse(c.text);
  ASSERT_EQ(url.has_value(), c.parses);
  if (!url) return;
  EXPECT_EQ(url->scheme, c.scheme);
  EXPECT_EQ(url->host, c.host);
  // An absent port becomes -1, which is no port number, so it cannot be mistaken for one that was
  // written out.
  EXPECT_EQ(url->port ? int(*url->port) : -1, c.port);
  EXPECT_EQ(url->path, c.path);
  EXPECT_EQ(url->fragment, c.fragment);
  EXPECT_EQ(url->text, c.text);
}

// With a host and no path the path reads as "/", and without "//" all that follows the colon is
// the path, as in "about:blank". The path keeps its case. The literal in non_ascii_host is split
// because the "c" after \xBC would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlParse,
    ::testing::Values(
        UrlCase{"live", "https://app.quillomar.ai/chat", true, "https", "app.quillomar.ai", -1, "/chat"},
        UrlCase{"offline", "quill://localhost/index.html#/chat", true, "quill", "localhost", -1,
                "/index.html", "/chat"},
        UrlCase{"port", "http://127.0.0.1:8080", true, "http", "127.0.0.1", 8080, "/"},
        UrlCase{"case_folded", "HTTPS://App.Quillomar.AI/Chat", true, "https", "app.quillomar.ai", -1, "/Chat"},
        UrlCase{"no_authority", "about:blank", true, "about", "", -1, "blank"},
        UrlCase{"ipv6", "https://[::1]:443/x", true, "https", "[::1]", 443, "/x"},
        UrlCase{"relative", "index.html", false},
        UrlCase{"empty", "", false},
        UrlCase{"space", "https://app.quillomar.ai/a b", false},
        UrlCase{"port_too_large", "https://host:65536/", false},
        UrlCase{"port_not_number", "https://host:44x/", false},
        UrlCase{"https_without_host", "https:///chat", false},
        UrlCase{"bad_scheme", "1http://host/", false},
        // Characters that no host holds once a browser has read the address: a browser reads the
        // first of these as host "evil.example" and path "/.quillomar.ai/".
        UrlCase{"backslash_in_host", "https://evil.example\\.quillomar.ai/", false},
        UrlCase{"percent_in_host", "https://evil%2Eexample.quillomar.ai/", false},
        UrlCase{"caret_in_host", "https://evil^.quillomar.ai/", false},
        UrlCase{"pipe_in_host", "https://evil|.quillomar.ai/", false},
        UrlCase{"angle_in_host", "https://evil<.quillomar.ai/", false},
        UrlCase{"non_ascii_host", "https://b\xC3\xBC" "cher.example/", false},
        UrlCase{"bracket_inside_host", "https://a[b]/", false},
        UrlCase{"not_ipv6", "https://[::1g]/", false},
        UrlCase{"punycode_host", "https://xn--bcher-kva.example/", true, "https", "xn--bcher-kva.example", -1, "/"},
        UrlCase{"underscore_host", "https://a_b.example/", true, "https", "a_b.example", -1, "/"}),
    [](const auto& info) { return info.param.name; });

// Scheme and host are folded and checked by ASCII rules, whatever the process's character locale:
// under a Turkish locale the C library lowers "I" to a dotless i, under a Latin-1 one it counts
// "\xe9" as a letter.
TEST(UrlParseLocale, AsciiRulesUnderAnyCharacterLocale) {
  testing::ScopedLocale turkish(LC_CTYPE, "tr_TR", "ISO-8859-9");
  if (!turkish.active()) GTEST_SKIP() << "no Turkish locale could be made (localedef, locales)";
  auto url = Url::parse("HTTPS://APP.QUILLOMAR.AI/chat");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "app.quillomar.ai");
  // Both high bytes are capital letters in ISO-8859-9 and must pass unchanged, while "I" must
  // become a dotted "i".
  EXPECT_EQ(base::to_lower_ascii("AIZ\xc9\xdd"), "aiz\xc9\xdd");
  // The byte \xe9 is a letter in this locale, so a check by isalpha would let it into a scheme. It
  // is tried as the first character and inside, since a scheme's first character has a stricter
  // rule.
  EXPECT_FALSE(Url::parse("\xe9https://app.quillomar.ai/"));
  EXPECT_FALSE(Url::parse("ht\xe9tps://app.quillomar.ai/"));
}

TEST(UrlOrigin, ComparesSchemeHostAndEffectivePort) {
  auto live = *Url::parse("https://app.quillomar.ai/chat");
  // A missing port counts as the scheme's default, so https without a port equals https with 443.
  // Path, query and fragment play no part.
  EXPECT_TRUE(live.same_origin(*Url::parse("https://app.quillomar.ai:443/other?q#f")));
  EXPECT_FALSE(live.same_origin(*Url::parse("http://app.quillomar.ai/chat")));
  EXPECT_FALSE(live.same_origin(*Url::parse("https://app.quillomar.ai:8443/chat")));
  EXPECT_FALSE(live.same_origin(*Url::parse("https://other.quillomar.ai/chat")));
}

}  // namespace
}  // namespace quillomar::config
