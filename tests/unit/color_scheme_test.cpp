// SPDX-License-Identifier: MIT
// The desktop's colour preference: what each answer of the settings portal means, and the
// engine's command line that carries it.
#include <gtest/gtest.h>

#include <string>

#include "appearance/color_scheme.h"

namespace quillomar::appearance {
namespace {

// Checks two mappings with tables: the portal's optional number to a ColorScheme, and a scheme
// with the flags already given to the engine's command line. Each row holds the input and the
// exact result expected, and its name becomes the test's name. The tests share no state, so rows
// can be added in any order.
struct PortalCase {
  const char* name;
  std::optional<std::uint32_t> value;
  ColorScheme scheme;
};
void PrintTo(const PortalCase& c, std::ostream* os) { *os << c.name; }

class PortalAnswer : public ::testing::TestWithParam<PortalCase> {};

// 1 alone gives Dark; 0, 2, a number without a meaning here and no answer at all give Light.
TEST_P(PortalAnswer, OnlyPreferDarkIsDark) { EXPECT_EQ(scheme_from_portal(GetParam().value), GetParam().scheme); }

INSTANTIATE_TEST_SUITE_P(Table, PortalAnswer,
                         ::testing::Values(PortalCase{"prefer_dark", 1u, ColorScheme::Dark},
                                           PortalCase{"prefer_light", 2u, ColorScheme::Light},
                                           PortalCase{"no_preference", 0u, ColorScheme::Light},
                                           PortalCase{"unknown_value", 3u, ColorScheme::Light},
                                           PortalCase{"no_portal", std::nullopt, ColorScheme::Light}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FlagsCase {
  const char* name;
  std::string given;
  ColorScheme scheme;
  std::string flags;
};
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

class EngineFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(EngineFlags, CarryTheSchemeAndKeepTheRest) {
  EXPECT_EQ(chromium_flags_for(GetParam().given, GetParam().scheme), GetParam().flags);
}

// Being a std::string, it can be joined to literals in the rows, and the expectations follow
// kDarkSwitch if its text changes.
const std::string kDark(kDarkSwitch);

// The flags are compared word by word: "--a  --b=1 " loses its extra spaces and gets the switch at
// the end. A switch already present is moved there rather than doubled, and Light removes it. A
// longer word that merely begins with the switch stays.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineFlags,
    ::testing::Values(FlagsCase{"dark_alone", "", ColorScheme::Dark, kDark},
                      FlagsCase{"light_alone", "", ColorScheme::Light, ""},
                      FlagsCase{"dark_after_others", "--a  --b=1 ", ColorScheme::Dark, "--a --b=1 " + kDark},
                      FlagsCase{"light_keeps_others", "--a --b=1", ColorScheme::Light, "--a --b=1"},
                      FlagsCase{"light_removes_dark", "--a " + kDark + " --b", ColorScheme::Light, "--a --b"},
                      FlagsCase{"dark_once", kDark + " --a", ColorScheme::Dark, "--a " + kDark},
                      FlagsCase{"lookalike_stays", kDark + "-x", ColorScheme::Light, kDark + "-x"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::appearance
