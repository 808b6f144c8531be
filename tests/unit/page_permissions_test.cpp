// SPDX-License-Identifier: MIT
#include "config/page_permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "commands/command_registry.h"
#include "config/context.h"
#include "config/settings.h"

namespace quillomar::config {
namespace {

// Follows the built-in page permissions from the command list, through the grant built for the
// main window, to the access entries each command resolves to, and then tests the matching
// underneath. The first tests pin the exact command set, so adding or removing a command fails
// them until the counts here are changed too. The later tables run glob matching and origin
// patterns separately, one case per row, to show which addresses a pattern admits.
TEST(CommandFamilies, AreTheNineDefaultSetsWithTheirCounts) {
  const std::map<std::string_view, std::size_t> expected = {
      {"app", 8}, {"event", 4}, {"image", 5}, {"menu", 22}, {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28},
  };
  std::map<std::string_view, std::size_t> counted;
  std::set<std::string> names;
  // regex_match must cover the whole name, so set_title passes while _title, set__title and
  // setTitle fail.
  const std::regex style("[a-z]+(_[a-z]+)*");
  for (const CommandName& command : commands::command_list()) {
    EXPECT_EQ(default_set_of(command.family), "core:" + std::string(command.family) + ":default");
    ++counted[command.family];
    EXPECT_TRUE(std::regex_match(std::string(command.name), style)) << command.name;
    // The family is part of the key, so two families may share a command name; insert reports
    // false only when the same pair comes twice.
    EXPECT_TRUE(names.insert(std::string(command.family) + "." + std::string(command.name)).second)
        << command.family << "." << command.name << " is listed twice";
  }
  EXPECT_EQ(counted, expected);
  // The nine family counts add up to this: 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28 = 92.
  EXPECT_EQ(names.size(), 92u);
  // What the grant must not allow: moving, resizing, showing, hiding, closing, focusing, titling.
  for (const char* excluded : {"window.set_title", "window.close", "window.show", "window.hide", "window.set_focus",
                               "window.set_size", "window.set_position", "window.start_dragging"}) {
    // These strings must keep the family.name form built in the loop above; in another form they
    // would be absent whatever the list held, and the check would prove nothing.
    EXPECT_EQ(names.count(excluded), 0u) << excluded;
  }
}

TEST(BuiltInPagePermissions, ResolveToNinetyTwoCommandsWithThreeEntriesEach) {
  auto built = build_page_permissions(commands::command_list());
  ASSERT_TRUE(built.ok()) << built.error().description;
  const PagePermissions& permissions = built.value();

  const Grant& grant = permissions.grant;
  EXPECT_EQ(grant.window_patterns, std::vector<std::string>{"main"});
  EXPECT_TRUE(grant.webview_patterns.empty());
  EXPECT_TRUE(grant.local_pages);
  // Asserted rather than expected, because the next lines index both origins.
  ASSERT_EQ(grant.remote_origins.size(), 2u);
  EXPECT_EQ(grant.remote_origins[0].text(), kPlatformOriginPatterns[0]);
  EXPECT_EQ(grant.remote_origins[1].text(), kPlatformOriginPatterns[1]);
  EXPECT_EQ(grant.permissions,
            (std::vector<std::string>{"core:app:default", "core:event:default", "core:image:default",
                                      "core:menu:default", "core:path:default", "core:resources:default",
                                      "core:tray:default", "core:webview:default", "core:window:default"}));

  ASSERT_EQ(permissions.commands.size(), 92u);
  for (const auto& [name, entries] : permissions.commands) {
    // One local entry plus one for each of the two remote origins, in the grant's order. The
    // assertion stops the test before a shorter list is indexed.
    ASSERT_EQ(entries.size(), 3u) << name;
    EXPECT_TRUE(entries[0].is_local()) << name;
    // A remote entry is required here because its pattern is dereferenced below.
    ASSERT_FALSE(entries[1].is_local()) << name;
    ASSERT_FALSE(entries[2].is_local()) << name;
    EXPECT_EQ(entries[1].remote->text(), kPlatformOriginPatterns[0]) << name;
    EXPECT_EQ(entries[2].remote->text(), kPlatformOriginPatterns[1]) << name;
    for (const AccessEntry& entry : entries) {
      EXPECT_EQ(entry.window_pattern, "main") << name;
      EXPECT_TRUE(entry.webview_patterns.empty()) << name;
    }
  }
  EXPECT_EQ(permissions.commands.count("window.title"), 1u);
  EXPECT_EQ(permissions.commands.count("window.set_title"), 0u);
  // Keys carry a family prefix, and this bare name has no entry in the map either.
  EXPECT_EQ(permissions.commands.count("check_online_status"), 0u);
}

TEST(BuiltInContext, CarriesThePagePermissions) {
  auto built = build_context(commands::command_list());
  ASSERT_TRUE(built.ok()) << built.error().description;
  EXPECT_EQ(built.value().page_permissions.commands.size(), 92u);
}

TEST(PagePermissionsResolution, RefusesWhatDoesNotParseOrIsUnknown) {
  // The colon after the scheme is left out, and the error must quote the pattern as given.
  std::array<std::string_view, 1> bad_pattern = {"https//*.quillomar.ai/*"};
  auto grant = make_grant("main", bad_pattern, commands::command_list());
  ASSERT_FALSE(grant.ok());
  EXPECT_EQ(grant.error().description, "origin pattern https//*.quillomar.ai/* does not parse");
  // The same origin patterns succeed with "main" below, so the empty window name alone causes this
  // refusal.
  EXPECT_FALSE(make_grant("", kPlatformOriginPatterns, commands::command_list()).ok());

  auto good = make_grant("main", kPlatformOriginPatterns, commands::command_list());
  ASSERT_TRUE(good.ok());
  // Starts from a copy of a valid grant, so the added permission is the only thing resolving can
  // object to.
  Grant unknown = good.value();
  unknown.permissions.push_back("core:clipboard:default");
  auto resolved = resolve_page_permissions(unknown, commands::command_list());
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().description, "unknown permission core:clipboard:default");
}

// The name becomes the test's suffix, so it must be unique within the table and hold only letters,
// digits and underscores.
struct GlobCase {
  const char* name;
  const char* pattern;
  const char* text;
  bool matches;
};

class Glob : public ::testing::TestWithParam<GlobCase> {};

// A pattern must cover the whole text, and a star may stand for nothing: ab** matches ab. For
// a*b*c against aXbYbZc, a star has to run past one b, for example X for the first and YbZ for the
// second. In *.a.b the dot is literal, so a.b alone does not match.
TEST_P(Glob, Matches) {
  EXPECT_EQ(glob_matches(GetParam().pattern, GetParam().text), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Glob,
    ::testing::Values(GlobCase{"exact", "main", "main", true}, GlobCase{"case_differs", "main", "Main", false},
                      GlobCase{"longer", "main", "main2", false}, GlobCase{"shorter", "main", "mai", false},
                      GlobCase{"star_all", "*", "", true}, GlobCase{"star_prefix", "*.a.b", "x.y.a.b", true},
                      GlobCase{"star_prefix_needs_dot", "*.a.b", "a.b", false},
                      GlobCase{"star_middle_backtracks", "a*b*c", "aXbYbZc", true},
                      GlobCase{"star_middle_missing", "a*b*c", "aXbY", false},
                      GlobCase{"trailing_stars", "ab**", "ab", true}),
    [](const auto& info) { return info.param.name; });

// As with the glob rows, the name is the test's suffix; the address must parse even where no match
// is expected.
struct PatternCase {
  const char* name;
  const char* pattern;
  const char* address;
  bool matches;
};

class OriginPattern : public ::testing::TestWithParam<PatternCase> {};

// Pattern and address are parsed separately, and both must succeed before they are dereferenced,
// so a false row means a refused match and not a parse failure. Even about:blank has to parse,
// although it has no host.
TEST_P(OriginPattern, MatchesAddresses) {
  auto pattern = UrlPattern::parse(GetParam().pattern);
  ASSERT_TRUE(pattern);
  auto url = Url::parse(GetParam().address);
  ASSERT_TRUE(url);
  EXPECT_EQ(pattern->matches(*url), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OriginPattern,
    ::testing::Values(
        PatternCase{"subdomain", "https://*.quillomar.ai/*", "https://other.quillomar.ai/", true},
        PatternCase{"deep_subdomain", "https://*.quillomar.ai/*", "https://a.b.quillomar.ai/x?y#z", true},
        PatternCase{"live_host", "https://*.quillomar.ai/*", "https://app.quillomar.ai/chat", true},
        PatternCase{"host_in_capitals", "https://*.quillomar.ai/*", "https://OTHER.Quillomar.AI/", true},
        PatternCase{"explicit_default_port", "https://*.quillomar.ai/*", "https://other.quillomar.ai:443/", true},
        PatternCase{"domain_not_under_itself", "https://*.quillomar.ai/*", "https://quillomar.ai/", false},
        PatternCase{"domain", "https://quillomar.ai/*", "https://quillomar.ai/account", true},
        PatternCase{"domain_root_without_slash", "https://quillomar.ai/*", "https://quillomar.ai", true},
        PatternCase{"subdomain_not_domain", "https://quillomar.ai/*", "https://other.quillomar.ai/", false},
        PatternCase{"other_port", "https://*.quillomar.ai/*", "https://other.quillomar.ai:8443/", false},
        PatternCase{"plain_http", "https://*.quillomar.ai/*", "http://other.quillomar.ai/", false},
        PatternCase{"lookalike", "https://*.quillomar.ai/*", "https://evilquillomar.ai/", false},
        PatternCase{"domain_as_prefix", "https://*.quillomar.ai/*", "https://app.quillomar.ai.evil.example/", false},
        PatternCase{"user_information", "https://quillomar.ai/*", "https://quillomar.ai@evil.example/", false},
        PatternCase{"private_scheme", "https://*.quillomar.ai/*", "quill://localhost/index.html", false},
        PatternCase{"no_host", "https://*.quillomar.ai/*", "about:blank", false},
        PatternCase{"path_pattern", "https://quillomar.ai/docs/*", "https://quillomar.ai/chat", false}),
    [](const auto& info) { return info.param.name; });

// A port is optional but must be numeric, and user information is refused in a pattern, although
// an address containing it still parses in the table above.
TEST(OriginPatternParse, NeedsSchemeAndHost) {
  EXPECT_TRUE(UrlPattern::parse("https://quillomar.ai/*"));
  EXPECT_TRUE(UrlPattern::parse("https://quillomar.ai:8443/*"));
  EXPECT_FALSE(UrlPattern::parse("quillomar.ai/*"));
  EXPECT_FALSE(UrlPattern::parse("https:///*"));
  EXPECT_FALSE(UrlPattern::parse("https://quillomar.ai:port/*"));
  EXPECT_FALSE(UrlPattern::parse("https://user@quillomar.ai/*"));
}

}  // namespace
}  // namespace quillomar::config
