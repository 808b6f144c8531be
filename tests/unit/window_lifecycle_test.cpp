// SPDX-License-Identifier: MIT
#include "shell/window_lifecycle.h"

#include <gtest/gtest.h>

#include "support/fake_shell.h"

namespace quillomar::shell {
namespace {

using testing::FakeShell;
using Log = std::vector<std::string>;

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
  EXPECT_FALSE(shell->request_close(builder, "main"));
  ASSERT_TRUE(shell->has_window("main"));
  EXPECT_FALSE(shell->window_state("main").visible);
  EXPECT_EQ(shell->log(), Log{"main.hide"});
}

TEST_F(WindowLifecycle, CloseStaysRefusedWhenHideFails) {
  shell->fail_requests = true;
  EXPECT_FALSE(shell->request_close(builder, "main"));
  EXPECT_TRUE(shell->has_window("main"));
}

TEST_F(WindowLifecycle, OtherEventsAreIgnored) {
  auto window = shell->handle()->get_window("main");
  for (auto kind : {shell::WindowEvent::Kind::Moved, shell::WindowEvent::Kind::Resized,
                    shell::WindowEvent::Kind::Focused, shell::WindowEvent::Kind::Destroyed}) {
    shell::WindowEvent event{kind};
    on_window_event(*window, event);
    EXPECT_FALSE(event.close_prevented);
  }
  EXPECT_TRUE(shell->log().empty());
}

TEST_F(WindowLifecycle, RevealRestoresShowsAndFocusesInThatOrder) {
  shell->set_window_state("main", {.visible = false, .minimized = true, .focused = false, .url = ""});
  reveal_main_window(*shell->handle()->get_window("main"));
  EXPECT_EQ(shell->log(), (Log{"main.unminimize", "main.show", "main.set_focus"}));
  auto state = shell->window_state("main");
  EXPECT_TRUE(state.visible);
  EXPECT_FALSE(state.minimized);
  EXPECT_TRUE(state.focused);
}

TEST_F(WindowLifecycle, RevealMakesEveryRequestEvenWhenEachFails) {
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

}  // namespace
}  // namespace quillomar::shell
