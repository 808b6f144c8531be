// SPDX-License-Identifier: MIT
#include "window_key/window_key.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/fake_shell.h"

namespace quillomar::window_key {
namespace {

using platform::ShortcutState;
using Log = std::vector<std::string>;

// A way the test plays: it records when it is started and given up, and keeps its handlers so the
// test can answer for the desktop.
class PlayedWays {
 public:
  // Shared between the list in PlayedWays and the handle given to the key, so a test can still
  // read given_up after the handle is destroyed.
  struct Started {
    platform::ShortcutHandlers handlers;
    bool given_up = false;
  };

  ShortcutWay way(std::string name) {
    // The returned way holds a plain pointer to this object, and its handles hold a reference, so
    // PlayedWays must outlive both. In the fixture it does, as each key is local to its test body.
    return [this, name](platform::ShortcutHandlers handlers) {
      events.push_back("start " + name);
      // Entries are numbered by the order of starting, not by name: once the portal is given up,
      // x11 is number 1.
      started.push_back(std::make_shared<Started>(Started{std::move(handlers)}));
      return std::make_unique<Handle>(*this, name, started.back());
    };
  }

  std::vector<std::string> events;
  std::vector<std::shared_ptr<Started>> started;

 private:
  struct Handle : platform::GlobalShortcut {
    Handle(PlayedWays& ways, std::string name, std::shared_ptr<Started> state)
        : ways(ways), name(std::move(name)), state(std::move(state)) {}
    // Destroying the handle is how a way is given up. It is logged in the same list as the starts,
    // so tests can check the order between them.
    ~Handle() override {
      state->given_up = true;
      ways.events.push_back("give up " + name);
    }
    PlayedWays& ways;
    std::string name;
    std::shared_ptr<Started> state;
  };
};

class WindowKeyTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
  PlayedWays ways;
  std::ostringstream err;

  void SetUp() override { shell->add_window("main"); }
  std::unique_ptr<WindowKey> start(std::vector<std::string> names) {
    std::vector<ShortcutWay> list;
    for (const auto& name : names) list.push_back(ways.way(name));
    return std::make_unique<WindowKey>(shell->handle(), std::move(list), err);
  }
  void answer(std::size_t way, ShortcutState state, const std::string& detail = "") {
    // Asking for a way that was not started throws from at(). The shell is drained afterwards so
    // that the test looks only once queued work has had its turn.
    ways.started.at(way)->handlers.on_state(state, detail);
    shell->drain();
  }
  void press(std::size_t way) { ways.started.at(way)->handlers.on_pressed(); }
};

TEST_F(WindowKeyTest, ABoundKeyHidesTheFocusedWindowAndBringsItBack) {
  auto key = start({"portal", "x11"});
  answer(0, ShortcutState::Bound);
  EXPECT_EQ(ways.events, Log{"start portal"});
  press(0);
  EXPECT_EQ(shell->log(), Log{"main.hide"});
  press(0);
  EXPECT_EQ(shell->log(), (Log{"main.hide", "main.unminimize", "main.show", "main.set_focus"}));
  EXPECT_EQ(err.str(), "");
}

TEST_F(WindowKeyTest, AWayThatIsNotThereGivesWayToTheNextOneAfterItIsGivenUp) {
  auto key = start({"portal", "x11"});
  answer(0, ShortcutState::Unavailable);
  // The portal is given up before x11 starts, so the two never hold the key at the same time.
  EXPECT_EQ(ways.events, (Log{"start portal", "give up portal", "start x11"}));
  answer(1, ShortcutState::Bound);
  press(1);
  EXPECT_EQ(shell->log(), Log{"main.hide"});
}

TEST_F(WindowKeyTest, ARefusalIsOneLineAndNoOtherWayIsTried) {
  auto key = start({"portal", "x11"});
  answer(0, ShortcutState::Refused, "the dialog was cancelled");
  // A refusal ends the search, where Unavailable would have moved on to x11. The detail is passed
  // on to the user as one line.
  EXPECT_EQ(err.str(), "quillomar-desktop: the dialog was cancelled\n");
  EXPECT_EQ(ways.events, (Log{"start portal", "give up portal"}));
}

TEST_F(WindowKeyTest, NoWayAtAllLeavesTheKeyOffQuietly) {
  auto key = start({"portal", "x11"});
  answer(0, ShortcutState::Unavailable);
  answer(1, ShortcutState::Unavailable);
  EXPECT_EQ(ways.events, (Log{"start portal", "give up portal", "start x11", "give up x11"}));
  EXPECT_EQ(err.str(), "");
  auto none = start({});
  shell->drain();
  EXPECT_TRUE(shell->log().empty());
}

TEST_F(WindowKeyTest, AnswersAfterTheKeyWentReachNothing) {
  auto key = start({"portal"});
  // The handlers are copied out first, to play a desktop that answers after the key is gone.
  auto handlers = ways.started.at(0)->handlers;
  key.reset();
  EXPECT_TRUE(ways.started.at(0)->given_up);
  handlers.on_state(ShortcutState::Refused, "late");
  handlers.on_pressed();
  shell->drain();
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(shell->log().empty());
}

TEST_F(WindowKeyTest, APressWithoutAMainWindowDoesNothing) {
  auto key = start({"portal"});
  answer(0, ShortcutState::Bound);
  // The window goes after the key was bound, so a press has to cope with its absence at that
  // moment.
  shell->remove_window("main");
  press(0);
  EXPECT_TRUE(shell->log().empty());
}

TEST(KeySettings, NothingSetMeansNoWay) { EXPECT_TRUE(desktop_ways({}).empty()); }

TEST(KeySettings, ThePortalComesBeforeTheX11Grab) {
  // An empty portal_bus still counts as set, but an empty x11_display does not. The three calls
  // therefore give two ways, x11 alone, and the portal alone.
  EXPECT_EQ(desktop_ways({.portal_bus = "", .x11_display = ":0"}).size(), 2u);
  EXPECT_EQ(desktop_ways({.portal_bus = std::nullopt, .x11_display = ":0"}).size(), 1u);
  EXPECT_EQ(desktop_ways({.portal_bus = "", .x11_display = ""}).size(), 1u);
}

}  // namespace
}  // namespace quillomar::window_key
