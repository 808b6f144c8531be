// SPDX-License-Identifier: MIT
#include "shell/window_lifecycle.h"

#include <gtest/gtest.h>

#include "support/fake_shell.h"

namespace quillomar::shell {
namespace {

using testing::FakeShell;
using testing::FakeWindowState;
using Log = std::vector<std::string>;

// Checks what closing, revealing and a hidden start ask of a window, by reading the request log
// and window state kept by a FakeShell. The fixture adds the window "main" and registers
// on_window_event with the builder, so request_close runs the handler as registered, while other
// tests call the functions directly. Two tables vary whether there is a tray host and whether the
// desktop minimizes, since these answers, which may also be unknown, choose between hiding,
// minimizing, showing and ending.
class WindowLifecycle : public ::testing::Test {
 protected:
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  shell::Builder builder;

  void SetUp() override {
    shell->add_window("main");
    builder.window_event_handler(on_window_event);
  }
};

TEST_F(WindowLifecycle, CloseRequestHidesInsteadOfClosing) {
  // False means that the close was refused, so the window has to be there afterwards, only hidden.
  EXPECT_FALSE(shell->request_close(builder, "main"));
  ASSERT_TRUE(shell->has_window("main"));
  EXPECT_FALSE(shell->window_state("main").visible);
  EXPECT_EQ(shell->log(), Log{"main.hide"});
}

TEST_F(WindowLifecycle, CloseStaysRefusedWhenHideFails) {
  // The refusal must not hang on the hide succeeding; otherwise a failed hide would let the window
  // be closed for good.
  shell->fail_requests = true;
  EXPECT_FALSE(shell->request_close(builder, "main"));
  EXPECT_TRUE(shell->has_window("main"));
}

TEST_F(WindowLifecycle, OtherEventsAreIgnored) {
  auto window = shell->handle()->get_window("main");
  for (auto kind : {shell::WindowEvent::Kind::Moved, shell::WindowEvent::Kind::Resized,
                    shell::WindowEvent::Kind::Focused, shell::WindowEvent::Kind::Destroyed}) {
    // A new event is made on each turn, so a flag set by one kind could not be taken for that of
    // the next.
    shell::WindowEvent event{kind};
    on_window_event(*window, event);
    EXPECT_FALSE(event.close_prevented);
  }
  EXPECT_TRUE(shell->log().empty());
}

TEST_F(WindowLifecycle, RevealRestoresShowsAndFocusesInThatOrder) {
  // The window begins hidden, minimized and without focus, so each of the three requests has
  // something to change and the state below shows that it took effect.
  shell->set_window_state("main", {.visible = false, .minimized = true, .focused = false, .url = ""});
  reveal_main_window(*shell->handle()->get_window("main"));
  EXPECT_EQ(shell->log(), (Log{"main.unminimize", "main.show", "main.set_focus"}));
  auto state = shell->window_state("main");
  EXPECT_TRUE(state.visible);
  EXPECT_FALSE(state.minimized);
  EXPECT_TRUE(state.focused);
}

TEST_F(WindowLifecycle, RevealMakesEveryRequestEvenWhenEachFails) {
  // With every request failing, the full log shows that no failure cuts the sequence short.
  shell->fail_requests = true;
  reveal_main_window(*shell->handle()->get_window("main"));
  EXPECT_EQ(shell->log(), (Log{"main.unminimize", "main.show", "main.set_focus"}));
}

TEST_F(WindowLifecycle, RevealThenHideKeepsThePage) {
  auto window = shell->handle()->get_window("main");
  ASSERT_TRUE(window->navigate(*config::Url::parse("https://app.quillomar.ai/chat")));
  hide_main_window(*window);
  reveal_main_window(*window);
  EXPECT_EQ(shell->window_state("main").url, "https://app.quillomar.ai/chat");
  EXPECT_EQ(shell->log().size(), 5u);  // navigate, hide, three reveal requests: no reload
}

// --- Desktops with and without a tray ----------------------------------------------------------

struct TrayHostRow {
  const char* name;
  std::optional<bool> tray_host;  // nothing: the shell cannot tell
  Log requests;
  FakeWindowState after;
  // Most desktops minimize, so rows name this only where the answer is no or unknown.
  std::optional<bool> minimizes = true;  // nothing: the shell cannot tell
};

class CloseOnDesktop : public WindowLifecycle, public ::testing::WithParamInterface<TrayHostRow> {};

TEST_P(CloseOnDesktop, PutsTheWindowWhereTheUserCanFindItAgain) {
  shell->tray_host = GetParam().tray_host;
  shell->minimizes = GetParam().minimizes;
  // The row that ends the program expects a refusal as well: the end comes from the exit request,
  // not from letting the window close.
  EXPECT_FALSE(shell->request_close(builder, "main"));
  EXPECT_EQ(shell->log(), GetParam().requests);
  const FakeWindowState state = shell->window_state("main");
  const FakeWindowState& after = GetParam().after;
  // The fields are compared one by one, leaving out the url, which the rows do not set to anything
  // meaningful.
  EXPECT_EQ(state.visible, after.visible);
  EXPECT_EQ(state.minimized, after.minimized);
  EXPECT_EQ(state.focused, after.focused);
}

// A tray host that is there or unknown leads to hiding, whatever the desktop says about
// minimizing. Without one the window is minimized, unless the desktop is known not to minimize;
// then the program exits with 0. An unknown answer is thus taken as yes to both questions. A
// minimized window still counts as visible in the expected state, hence {true, true, false}.
INSTANTIATE_TEST_SUITE_P(
    Rows, CloseOnDesktop,
    ::testing::Values(TrayHostRow{"WithTrayHides", true, {"main.hide"}, {false, false, false, ""}},
                      TrayHostRow{"WithoutTrayMinimizes", false, {"main.minimize"}, {true, true, false, ""}},
                      TrayHostRow{"UnknownHides", std::nullopt, {"main.hide"}, {false, false, false, ""}},
                      // A tiling compositor without a tray ignores a minimize: the window would stay.
                      TrayHostRow{"WithoutTrayNorMinimizingEnds", false, {"exit 0"}, {true, false, true, ""}, false},
                      TrayHostRow{"WithTrayOnADesktopThatCannotMinimizeHides", true, {"main.hide"},
                                  {false, false, false, ""}, false},
                      TrayHostRow{"WithoutTrayMinimizingUnknownMinimizes", false, {"main.minimize"},
                                  {true, true, false, ""}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowLifecycle, TrayHostThatAppearsLaterBringsHidingBack) {
  shell->tray_host = false;
  // Without a tray host this close minimizes. The next one must hide, so the tray has to be asked
  // about at each close and not remembered.
  shell->request_close(builder, "main");
  reveal_main_window(*shell->handle()->get_window("main"));
  shell->tray_host = true;
  // Drops the minimize and the three reveal requests, leaving only what the second close asks for.
  shell->clear_log();
  shell->request_close(builder, "main");
  EXPECT_EQ(shell->log(), Log{"main.hide"});
}

TEST(HiddenStart, OnlyTheMainWindowStartsHidden) {
  config::Context context;
  // Two windows show that the label decides which one starts hidden.
  context.windows.resize(2);
  context.windows[0].label = "main";
  context.windows[1].label = "other";
  start_main_window_hidden(context);
  EXPECT_FALSE(context.windows[0].visible);
  EXPECT_TRUE(context.windows[1].visible);
}

struct SettleRow {
  const char* name;
  std::optional<bool> tray_host;
  Log requests;
  std::optional<bool> minimizes = true;
};

class SettleHiddenStart : public ::testing::TestWithParam<SettleRow> {};

TEST_P(SettleHiddenStart, MinimizesOnlyWhereNoTrayCanBringTheWindowBack) {
  auto shell = std::make_shared<FakeShell>();
  shell->tray_host = GetParam().tray_host;
  shell->minimizes = GetParam().minimizes;
  // The window is added hidden already, the state a hidden start leaves it in before it is
  // settled.
  shell->add_window("main", {.visible = false, .minimized = false, .focused = false, .url = ""});
  settle_hidden_start(*shell->handle());
  EXPECT_EQ(shell->log(), GetParam().requests);
}

// The same two questions as at a close, with two different outcomes. Where the tray is there or
// unknown nothing is asked of the window, as it is hidden already. Where it could be neither found
// in a tray nor minimized it is shown, while a close in that case ends the program.
INSTANTIATE_TEST_SUITE_P(Rows, SettleHiddenStart,
                         ::testing::Values(SettleRow{"WithTrayStaysHidden", true, {}},
                                           SettleRow{"WithoutTrayShowsMinimized", false, {"main.minimize"}},
                                           SettleRow{"UnknownStaysHidden", std::nullopt, {}},
                                           // Neither a tray nor a minimized window to find: it is shown.
                                           SettleRow{"WithoutTrayNorMinimizingShows", false,
                                                     {"main.unminimize", "main.show", "main.set_focus"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettleHiddenStartWithoutWindow, DoesNothing) {
  auto shell = std::make_shared<FakeShell>();
  // Without a tray host a window would be minimized here, so the empty log is due to the missing
  // window alone.
  shell->tray_host = false;
  settle_hidden_start(*shell->handle());
  EXPECT_TRUE(shell->log().empty());
}

}  // namespace
}  // namespace quillomar::shell
