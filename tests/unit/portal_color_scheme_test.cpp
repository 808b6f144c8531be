// SPDX-License-Identifier: MIT
// The desktop's colour scheme read from a settings portal that the test plays on its own bus:
// the answer comes without waiting, late answers still count, and changes are followed.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "appearance/portal_color_scheme.h"
#include "support/fake_portal.h"

namespace quillomar::appearance {
namespace {

using namespace std::chrono_literals;
using testing::FakeSettingsPortal;
using testing::PrivateBus;
using testing::run_for;
using testing::run_until;

class PortalColorSchemeTest : public ::testing::Test {
 protected:
  PrivateBus daemon;
  FakeSettingsPortal portal{daemon.address(), false};
  std::shared_ptr<platform::Bus> bus = testing::connect_to(daemon.address());
  std::vector<ColorScheme> changes;

  std::unique_ptr<PortalColorScheme> follow(std::chrono::milliseconds limit = 2s,
                                            ColorScheme assumed = ColorScheme::Light) {
    return std::make_unique<PortalColorScheme>(bus, limit, assumed, [this](ColorScheme s) { changes.push_back(s); });
  }
};

struct ReadCase {
  const char* name;
  std::optional<std::string> answer;  // GVariant text of Read's value; nothing: NotFound
  ColorScheme assumed;
  std::vector<ColorScheme> changes;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PortalRead : public PortalColorSchemeTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PortalRead, FirstAnswerIsTakenWithoutWaiting) {
  ASSERT_TRUE(bus);
  portal.own();
  portal.set_answer(GetParam().answer);
  auto follower = follow(2s, GetParam().assumed);
  EXPECT_TRUE(changes.empty()) << "told inside the constructor";
  EXPECT_FALSE(follower->settled());
  ASSERT_TRUE(run_until([&] { return follower->settled(); }));
  run_for(100ms);
  EXPECT_EQ(changes, GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortalRead,
    ::testing::Values(
        // Portals before version 2 wrap the value in a second variant; newer ones answer it once.
        ReadCase{"dark_in_two_variants", "<<uint32 1>>", ColorScheme::Light, {ColorScheme::Dark}},
        ReadCase{"dark_in_one_variant", "<uint32 1>", ColorScheme::Light, {ColorScheme::Dark}},
        ReadCase{"light_as_assumed", "<<uint32 2>>", ColorScheme::Light, {}},
        ReadCase{"no_preference_after_a_dark_start", "<<uint32 0>>", ColorScheme::Dark, {ColorScheme::Light}},
        ReadCase{"value_of_another_type", "<<'dark'>>", ColorScheme::Dark, {ColorScheme::Light}},
        ReadCase{"setting_unknown_to_the_portal", std::nullopt, ColorScheme::Dark, {ColorScheme::Light}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortalColorSchemeTest, ChangesAreFollowedAndOtherSettingsIgnored) {
  ASSERT_TRUE(bus);
  portal.own();
  auto follower = follow();
  ASSERT_TRUE(run_until([&] { return follower->settled(); }));
  portal.change("org.freedesktop.appearance", "accent-color", "<(1.0, 0.0, 0.0)>");
  portal.change("org.gnome.desktop.interface", "color-scheme", "<uint32 1>");
  portal.change("org.freedesktop.appearance", "color-scheme", "<uint32 1>");
  ASSERT_TRUE(run_until([&] { return changes.size() == 1; }));
  portal.change("org.freedesktop.appearance", "color-scheme", "<uint32 1>");
  portal.change("org.freedesktop.appearance", "color-scheme", "<uint32 2>");
  ASSERT_TRUE(run_until([&] { return changes.size() == 2; }));
  run_for(100ms);
  EXPECT_EQ(changes, (std::vector<ColorScheme>{ColorScheme::Dark, ColorScheme::Light}));
  EXPECT_EQ(follower->current(), ColorScheme::Light);
}

// The fault of a blocking read: a portal that the bus is still starting held the window for up to
// two seconds. Now the first read ends at its limit, and the answer still counts when it comes.
TEST_F(PortalColorSchemeTest, SlowPortalAnswerArrivesAfterTheLimit) {
  ASSERT_TRUE(bus);
  portal.own();
  portal.hold_answers(true);
  portal.set_answer("<<uint32 1>>");
  auto follower = follow(200ms);
  ASSERT_TRUE(run_until([&] { return follower->settled(); }, 2s)) << "the first read outlived its limit";
  EXPECT_TRUE(changes.empty());
  // The portal finishes starting: its name changes hands, and it is asked again.
  portal.release();
  portal.hold_answers(false);
  portal.own();
  ASSERT_TRUE(run_until([&] { return !changes.empty(); }));
  EXPECT_EQ(changes, std::vector<ColorScheme>{ColorScheme::Dark});
}

TEST_F(PortalColorSchemeTest, PortalThatStartsLaterIsAsked) {
  ASSERT_TRUE(bus);
  portal.set_answer("<<uint32 1>>");
  auto follower = follow();
  ASSERT_TRUE(run_until([&] { return follower->settled(); })) << "no portal must end the first read at once";
  EXPECT_TRUE(changes.empty());
  portal.own();
  ASSERT_TRUE(run_until([&] { return !changes.empty(); }));
  EXPECT_EQ(changes, std::vector<ColorScheme>{ColorScheme::Dark});
}

TEST_F(PortalColorSchemeTest, NothingIsToldOnceItIsGone) {
  ASSERT_TRUE(bus);
  portal.own();
  portal.hold_answers(true);
  portal.set_answer("<<uint32 1>>");
  auto follower = follow();
  ASSERT_TRUE(run_until([&] { return portal.reads() > 0; }));
  follower.reset();
  portal.answer_held();
  portal.change("org.freedesktop.appearance", "color-scheme", "<uint32 1>");
  run_for(300ms);
  EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace quillomar::appearance
