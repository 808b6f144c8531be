// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_shell.h"
#include "support/scoped_env.h"
#include "zoom/page_zoom.h"
#include "zoom/zoom_file.h"
#include "zoom/zoom_levels.h"

namespace quillomar::zoom {
namespace {

using Log = std::vector<std::string>;
using shell::ZoomGesture;

// One case for step_from. The generator at the instantiation turns name into the test's name, so
// it must be unique within the suite and hold only letters, digits and underscores.
struct StepRow {
  const char* name;
  int level;
  // Signed number of steps: positive zooms in, negative zooms out, and 0 must leave the level
  // where it is.
  int count;
  int expected;
};

class StepFrom : public ::testing::TestWithParam<StepRow> {};

TEST_P(StepFrom, MovesAlongTheStepsAndStopsAtTheEnds) {
  EXPECT_EQ(step_from(GetParam().level, GetParam().count), GetParam().expected);
}

// A level between steps is first taken to its nearest step and then moved, so 112 with a count of
// 1 goes to 110 and on to 125. Counts that run past either end stop there: 250 with 5 gives 300,
// and 67 with -4 gives 50.
INSTANTIATE_TEST_SUITE_P(Zoom, StepFrom,
                         ::testing::Values(StepRow{"InFromTheDefault", 100, 1, 110},
                                           StepRow{"OutFromTheDefault", 100, -1, 90},
                                           StepRow{"OutPastTwoThirds", 75, -1, 67},
                                           StepRow{"SeveralAtOnce", 100, 3, 150},
                                           StepRow{"HeldAtTheLargest", 250, 5, 300},
                                           StepRow{"HeldAtTheSmallest", 67, -4, 50},
                                           StepRow{"NoneIsNoChange", 125, 0, 125},
                                           StepRow{"ABetweenLevelCountsAsItsNearestStep", 112, 1, 125},
                                           StepRow{"FarBeyondTheLargest", 1000, 1, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// 105 lies 5 from both 100 and 110, and the tie goes down. Values outside the range are held to
// the end steps instead of being refused, unlike in parse_zoom_file.
TEST(Zoom, NearestStepTakesTheCloserAndTheLowerOfTwoAsClose) {
  EXPECT_EQ(nearest_step(104), 100);
  EXPECT_EQ(nearest_step(106), 110);
  EXPECT_EQ(nearest_step(105), 100);
  EXPECT_EQ(nearest_step(10), 50);
  EXPECT_EQ(nearest_step(9000), 300);
}

TEST(Zoom, FactorAndOverlayTextFollowTheLevel) {
  EXPECT_DOUBLE_EQ(zoom_factor(125), 1.25);
  // The 67 % step stands for exactly two thirds. Plain division by 100 would give 0.67 and fail
  // here, while the overlay text still comes from the whole number.
  EXPECT_DOUBLE_EQ(zoom_factor(67), 2.0 / 3.0);
  EXPECT_EQ(level_text(110), "110%");
  EXPECT_EQ(level_text(50), "50%");
}

TEST(Zoom, WheelNotchesAreStepsAndTouchpadTurnsAddUpToThem) {
  WheelSteps wheel;
  // One notch is 120 units, and add returns the signed number of whole steps completed by this
  // call, so a single turn of -240 yields -2.
  EXPECT_EQ(wheel.add(120), 1);
  EXPECT_EQ(wheel.add(-240), -2);
  // A touchpad: turns of 30 make a step at the fourth.
  EXPECT_EQ(wheel.add(30), 0);
  EXPECT_EQ(wheel.add(30), 0);
  EXPECT_EQ(wheel.add(30), 0);
  EXPECT_EQ(wheel.add(30), 1);
  // The fourth turn used up all 120 units, so nothing is left over and an empty turn yields no
  // step.
  EXPECT_EQ(wheel.add(0), 0);
}

TEST(Zoom, TurningTheWheelBackDropsWhatWasLeftTheOtherWay) {
  WheelSteps wheel;
  EXPECT_EQ(wheel.add(100), 0);
  // Without the reset the 100 left over would swallow most of this turn out.
  EXPECT_EQ(wheel.add(-120), -1);
  // This leaves -100 waiting. The turn of 20 the other way drops it and keeps its own 20, so the
  // next 100 completes 120 and gives one step. Had the -100 stayed, the sum would be only 20.
  EXPECT_EQ(wheel.add(-100), 0);
  EXPECT_EQ(wheel.add(20), 0);
  EXPECT_EQ(wheel.add(100), 1);
}

// Each update multiplies the running magnification by 1 plus its argument and returns the step
// nearest to the start level times that product. The product must be kept unrounded: two updates
// of 0.04 reach 108.16 % and so 110, whereas rounding back to 100 after each would never leave
// 100.
TEST(Zoom, PinchFollowsItsWholeMagnificationFromWhereItBegan) {
  Pinch pinch;
  pinch.begin(100);
  EXPECT_EQ(pinch.update(100, 0.04), 100);  // 104 % is nearer 100
  EXPECT_EQ(pinch.update(100, 0.04), 110);  // 108.16 %
  EXPECT_EQ(pinch.update(110, 0.5), 150);   // 162 % is nearer 150 than 175
  // Back out by the same amounts: where it began.
  EXPECT_EQ(pinch.update(150, 1.0 / 1.5 - 1.0), 110);
  EXPECT_EQ(pinch.update(110, 1.0 / 1.04 - 1.0), 100);
  EXPECT_EQ(pinch.update(100, 1.0 / 1.04 - 1.0), 100);
  pinch.end();
}

// The running zoom is held at the largest step, so 250 times 10 counts as 300 and not 2500. A
// change of -0.2 then gives 240 %, whose nearest step is 250.
TEST(Zoom, APinchPastTheLastStepComesBackAtOnce) {
  Pinch pinch;
  pinch.begin(250);
  EXPECT_EQ(pinch.update(250, 9.0), 300);
  EXPECT_EQ(pinch.update(300, 9.0), 300);
  // Held at 300 %: the first pinch back leaves the largest step rather than unwinding 100x.
  EXPECT_EQ(pinch.update(300, -0.2), 250);
}

TEST(Zoom, APinchReportWithoutABeginStartsAtTheCurrentLevel) {
  Pinch pinch;
  // With no begin, the level passed in serves as the start: 200 times 1.25 is 250.
  EXPECT_EQ(pinch.update(200, 0.25), 250);
  // Nonsense from a driver changes nothing.
  EXPECT_EQ(pinch.update(250, -1.0), 250);
  EXPECT_EQ(pinch.update(250, std::numeric_limits<double>::quiet_NaN()), 250);
}

// One case for parse_zoom_file, where std::nullopt means the text is refused.
struct FileRow {
  const char* name;
  const char* text;
  std::optional<int> expected;
};

class ZoomFileText : public ::testing::TestWithParam<FileRow> {};

TEST_P(ZoomFileText, ReadsOnlyAWholeLevelWithinTheSteps) {
  EXPECT_EQ(parse_zoom_file(GetParam().text), GetParam().expected);
}

// Out-of-range levels are refused and not held to the nearest end, so 49 yields nothing although
// 50 is a step. Within the range a level is rounded, as 111 to 110. Blanks around the number are
// accepted, but not the long padding in the last row. The digits of the Huge row exceed even a
// 64-bit integer, so overflow has to end in a refusal too.
INSTANTIATE_TEST_SUITE_P(Zoom, ZoomFileText,
                         ::testing::Values(FileRow{"AsWritten", "125\n", 125}, FileRow{"Blanks", " \t90 \r\n", 90},
                                           FileRow{"Smallest", "50", 50}, FileRow{"Largest", "300", 300},
                                           FileRow{"BetweenStepsTakesTheNearest", "111\n", 110},
                                           FileRow{"BelowTheSteps", "49\n", std::nullopt},
                                           FileRow{"AboveTheSteps", "301\n", std::nullopt},
                                           FileRow{"Negative", "-100\n", std::nullopt},
                                           FileRow{"Signed", "+100\n", std::nullopt},
                                           FileRow{"Fraction", "1.5\n", std::nullopt},
                                           FileRow{"Exponent", "1e2\n", std::nullopt},
                                           FileRow{"TrailingText", "110%\n", std::nullopt},
                                           FileRow{"TwoNumbers", "110 125\n", std::nullopt},
                                           FileRow{"Empty", "", std::nullopt},
                                           FileRow{"Huge", "99999999999999999999\n", std::nullopt},
                                           FileRow{"LongPadding", "                                 100\n",
                                                   std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// A given state_home replaces the .local/state folder under home, even when home is set as well.
// With neither there is no path at all, and callers must handle std::nullopt.
TEST(ZoomFile, LivesInTheProgramsStateFolder) {
  EXPECT_EQ(zoom_file_path({.home = "/home/u"}), "/home/u/.local/state/io.quillomar.desktop/zoom-level");
  EXPECT_EQ(zoom_file_path({.home = "/home/u", .state_home = "/s"}), "/s/io.quillomar.desktop/zoom-level");
  EXPECT_EQ(zoom_file_path({}), std::nullopt);
}

TEST(ZoomFile, AMissingOrBrokenFileReadsAsTheDefault) {
  testing::TempDir folder;
  const std::string path = (folder.path() / "zoom-level").string();
  EXPECT_EQ(read_zoom_level(path), 100);
  EXPECT_EQ(read_zoom_level(""), 100);
  testing::write_file(path, "lots\n");
  EXPECT_EQ(read_zoom_level(path), 100);
  // Writing the output of zoom_file_text and reading it back ties the two formats together: a
  // change to one that the other doesn't follow fails here.
  testing::write_file(path, zoom_file_text(175));
  EXPECT_EQ(read_zoom_level(path), 175);
}

// Runs PageZoom against a fake shell whose log records the requests made to the window, in order.
// GoogleTest builds a new fixture for each test, so the log and the saved levels start empty.
class PageZoomOnShell : public ::testing::Test {
 protected:
  // This member shares its name with the namespace shell. The type shell::Window below still
  // resolves, since lookup before :: ignores variables.
  std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
  std::vector<int> saved;
  std::shared_ptr<shell::Window> window;

  void SetUp() override {
    // The window has to be added before the handle can look it up by the same label.
    shell->add_window("main");
    window = shell->handle()->get_window("main");
  }
  // The save callback captures this and appends to saved, so the returned PageZoom must not be
  // used after the fixture is gone.
  PageZoom make(int level) {
    return PageZoom(level, [this](int l) { saved.push_back(l); });
  }
  static ZoomGesture wheel(int delta) { return {ZoomGesture::Kind::Wheel, delta, 0}; }
  static ZoomGesture pinch(ZoomGesture::Kind kind, double magnification = 0) { return {kind, 0, magnification}; }
};

TEST_F(PageZoomOnShell, ApplyingGivesTheRememberedLevelWithoutTheOverlay) {
  make(125).apply(*window);
  EXPECT_EQ(shell->log(), Log{"main.set_zoom_factor 125%"});
  EXPECT_DOUBLE_EQ(shell->window_state("main").zoom_factor, 1.25);
  // Applying a level that was already remembered must not write it again.
  EXPECT_TRUE(saved.empty());
}

TEST_F(PageZoomOnShell, ARememberedLevelBetweenStepsStartsAtTheNearest) {
  PageZoom zoom = make(112);
  EXPECT_EQ(zoom.level(), 110);
}

TEST_F(PageZoomOnShell, EachWheelNotchZoomsOneStepShowsItAndSavesIt) {
  PageZoom zoom = make(100);
  zoom.on_gesture(*window, wheel(120));
  zoom.on_gesture(*window, wheel(120));
  // Three notches in one gesture move from 125 over 110 and 100 to 90, yet cause one zoom request,
  // one overlay and one save, all for the final level.
  zoom.on_gesture(*window, wheel(-360));
  EXPECT_EQ(shell->log(), (Log{"main.set_zoom_factor 110%", "main.show_brief_overlay 110%",
                               "main.set_zoom_factor 125%", "main.show_brief_overlay 125%",
                               "main.set_zoom_factor 90%", "main.show_brief_overlay 90%"}));
  EXPECT_EQ(saved, (std::vector<int>{110, 125, 90}));
  EXPECT_EQ(zoom.level(), 90);
}

TEST_F(PageZoomOnShell, AtTheLastStepTheWheelOnlyShowsTheLevel) {
  // A step in from 300 leaves the level unchanged, so neither a zoom request nor a save follows,
  // but the overlay still answers the user.
  PageZoom zoom = make(300);
  zoom.on_gesture(*window, wheel(120));
  EXPECT_EQ(shell->log(), Log{"main.show_brief_overlay 300%"});
  EXPECT_TRUE(saved.empty());
}

TEST_F(PageZoomOnShell, TouchpadTurnsBelowANotchChangeNothing) {
  PageZoom zoom = make(100);
  // PageZoom keeps the leftover turn between gestures: 40 and 40 make 80, and the third 40
  // completes the 120 of a notch.
  zoom.on_gesture(*window, wheel(40));
  zoom.on_gesture(*window, wheel(40));
  EXPECT_TRUE(shell->log().empty());
  zoom.on_gesture(*window, wheel(40));
  EXPECT_EQ(zoom.level(), 110);
}

TEST_F(PageZoomOnShell, APinchChangesTheLevelOnlyWhenItReachesAnotherStep) {
  PageZoom zoom = make(100);
  zoom.on_gesture(*window, pinch(ZoomGesture::Kind::PinchBegin));
  // 102 % is still nearest to 100. Unlike the wheel at its last step, a pinch that changes no step
  // doesn't even show the overlay.
  zoom.on_gesture(*window, pinch(ZoomGesture::Kind::Pinch, 0.02));
  EXPECT_TRUE(shell->log().empty());
  // The magnifications multiply: 1.02 times 1.3 gives 132.6 %, which is nearer 125 than 150.
  zoom.on_gesture(*window, pinch(ZoomGesture::Kind::Pinch, 0.3));
  zoom.on_gesture(*window, pinch(ZoomGesture::Kind::PinchEnd));
  EXPECT_EQ(shell->log(), (Log{"main.set_zoom_factor 125%", "main.show_brief_overlay 125%"}));
  EXPECT_EQ(saved, std::vector<int>{125});
  // The next pinch starts from 125 %.
  zoom.on_gesture(*window, pinch(ZoomGesture::Kind::PinchBegin));
  // 125 times 1.2 is 150.
  zoom.on_gesture(*window, pinch(ZoomGesture::Kind::Pinch, 0.2));
  EXPECT_EQ(zoom.level(), 150);
}

TEST_F(PageZoomOnShell, AWindowThatCannotZoomKeepsTheChoiceForTheNextStart) {
  // Requests to the window fail from here on. The save must not depend on their success, so 90 is
  // still handed to the callback.
  shell->fail_requests = true;
  PageZoom zoom = make(100);
  zoom.on_gesture(*window, wheel(-120));
  EXPECT_EQ(saved, std::vector<int>{90});
}

}  // namespace
}  // namespace quillomar::zoom
