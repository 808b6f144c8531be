// SPDX-License-Identifier: MIT
#include "commands/core_commands.h"

#include <gtest/gtest.h>

#include "commands/command_registry.h"
#include "support/fake_desktop.h"
#include "support/recording_resolver.h"

namespace quillomar::commands {
namespace {

using testing::Kept;

// Runs the app, window and webview commands against a built context and a fake desktop with one
// window, "main", and compares the exact answer text. The members are built in the order they are
// declared, and commands takes the other two, so it has to stay last. GoogleTest makes a new
// fixture for each test, so listener ids and window state start afresh. Tests go through serve()
// and compare its result with ok() or no().
class CoreCommandsTest : public ::testing::Test {
 protected:
  config::Context context = config::build_context(commands::command_list()).value();
  testing::FakeDesktop desktop = testing::FakeDesktop::with_main_window();
  CoreCommands commands{context, desktop};

  // Serves one command and returns whether it succeeded, with its payload. The label fills the
  // first two fields of the CallSource, so passing "gone" stands for a call from a window that
  // does not exist.
  std::pair<bool, std::string> serve(std::string_view command, std::string_view args = "{}",
                                     std::string label = "main") {
    Kept kept;
    commands.serve(command, CallSource{label, label, "doc"}, args, kept);
    // The answer must be there when serve returns; one given later would count as missing.
    EXPECT_TRUE(kept.answer) << command << " gave no answer";
    // The check above does not stop the test, so a missing answer becomes a failed "(none)" and
    // the empty optional is not read.
    return kept.answer.value_or(std::pair<bool, std::string>{false, "(none)"});
  }
};

using Served = std::pair<bool, std::string>;
// A success carries JSON text: a string keeps its quotes, and a command with nothing to return
// answers "null".
Served ok(std::string json) { return {true, std::move(json)}; }
// A failure carries a plain message, not JSON, so it has no quotes around it.
Served no(std::string text) { return {false, std::move(text)}; }

// The json field is compared as text, so spacing and key order count: "height" comes before
// "width".
struct ReadCase {
  const char* command;
  const char* args;
  const char* json;
};

class CoreReads : public CoreCommandsTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CoreReads, AnswerFromTheContextAndTheDesktop) {
  EXPECT_EQ(serve(GetParam().command, GetParam().args), ok(GetParam().json));
}

// The outer values include the window frame. The outer corner (319,120) lies 1 left of and 30
// above the inner corner (320,150), and the outer size is 2 wider and 31 taller, which leaves 1 at
// the right and 1 at the bottom. The point x=2000 falls on the second screen, which starts at
// x=1920; x=-5 is on neither screen, and that is a success with null, not an error.
INSTANTIATE_TEST_SUITE_P(
    Table, CoreReads,
    ::testing::Values(
        ReadCase{"app.name", "{}", R"("Quillomar")"}, ReadCase{"app.version", "{}", R"("0.1.0")"},
        ReadCase{"app.identifier", "{}", R"("io.quillomar.desktop")"},
        ReadCase{"app.packaging_kind", "{}", "null"}, ReadCase{"app.shell_version", "{}", R"("2.0.0")"},
        ReadCase{"window.list", "{}", R"(["main"])"}, ReadCase{"window.title", "{}", R"("Quillomar")"},
        ReadCase{"window.scale_factor", "{}", "1"},
        ReadCase{"window.inner_position", "{}", R"({"x":320,"y":150})"},
        ReadCase{"window.outer_position", "{}", R"({"x":319,"y":120})"},
        ReadCase{"window.inner_size", "{}", R"({"height":840,"width":1280})"},
        ReadCase{"window.outer_size", "{}", R"({"height":871,"width":1282})"},
        ReadCase{"window.is_visible", "{}", "true"}, ReadCase{"window.is_focused", "{}", "true"},
        ReadCase{"window.is_maximized", "{}", "false"}, ReadCase{"window.is_resizable", "{}", "true"},
        ReadCase{"window.is_always_on_top", "{}", "false"}, ReadCase{"window.theme", "{}", R"("light")"},
        ReadCase{"window.cursor_position", "{}", R"({"x":100,"y":200})"},
        ReadCase{"window.primary_monitor", "{}",
                 R"({"name":"Screen 0","position":{"x":0,"y":0},"scale_factor":1,"size":{"height":1080,"width":1920}})"},
        ReadCase{"window.current_monitor", "{}",
                 R"({"name":"Screen 0","position":{"x":0,"y":0},"scale_factor":1,"size":{"height":1080,"width":1920}})"},
        ReadCase{"window.monitor_from_point", R"({"x":2000,"y":10})",
                 R"({"name":"Screen 1","position":{"x":1920,"y":0},"scale_factor":2,"size":{"height":1024,"width":1280}})"},
        ReadCase{"window.monitor_from_point", R"({"x":-5,"y":10})", "null"},
        ReadCase{"webview.list", "{}", R"([{"label":"main","window_label":"main"}])"},
        ReadCase{"webview.position", "{}", R"({"x":0,"y":0})"},
        ReadCase{"webview.size", "{}", R"({"height":840,"width":1280})"}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in these names, so dots are
      // replaced. The index keeps the two window.monitor_from_point cases apart: app.name, the
      // first case, becomes "app_name0".
      std::string name = info.param.command + std::to_string(info.index);
      for (char& c : name) {
        if (c == '.') c = '_';
      }
      return name;
    });

TEST_F(CoreCommandsTest, EveryCommandOfTheServedFamiliesAnswers) {
  // Walks the whole command list, so a command added to one of the three families without being
  // served fails here.
  for (const config::CommandName& listed : command_list()) {
    std::string command = std::string(listed.family) + "." + std::string(listed.name);
    // One argument object per group is enough: the app one has both fields the listener commands
    // ask for, the other has the point for window.monitor_from_point, and commands ignore what
    // they do not use.
    const char* args = listed.family == "app" ? R"({"event":"resumed","id":1})" : R"({"x":1,"y":1})";
    auto [resolved, payload] = serve(command, args);
    bool served_family = listed.family == "app" || listed.family == "window" || listed.family == "webview";
    // Checked in both directions: commands of the other families must be refused, with the "not
    // found" text.
    EXPECT_EQ(resolved, served_family) << command << ": " << payload;
    if (!served_family) {
      EXPECT_EQ(payload, "Command " + command + " not found");
    }
  }
  // An unknown name within a served family gets the same text as an unserved family.
  EXPECT_EQ(serve("window.fly"), no("Command window.fly not found"));
  EXPECT_EQ(serve("app.fly", R"({"event":"resumed"})"), no("Command app.fly not found"));
}

// The toggle changes the fake desktop's state, which the next read sees: is_maximized is false at
// the start and true after one toggle.
TEST_F(CoreCommandsTest, TogglesActOnTheCallingWindow) {
  EXPECT_EQ(serve("window.toggle_maximize"), ok("null"));
  EXPECT_EQ(serve("window.is_maximized"), ok("true"));
  EXPECT_EQ(serve("webview.toggle_devtools"), ok("null"));
  // Requests are kept in call order. The is_maximized read between the two toggles leaves no
  // entry.
  EXPECT_EQ(desktop.requests, (std::vector<std::string>{"toggle_maximized main", "toggle_devtools main"}));
  // A calling window that is gone is an error for reads and toggles alike. Webview commands say
  // "web view" where window commands say "window".
  EXPECT_EQ(serve("window.toggle_maximize", "{}", "gone"), no("window gone not found"));
  EXPECT_EQ(serve("window.title", "{}", "gone"), no("window gone not found"));
  EXPECT_EQ(serve("webview.size", "{}", "gone"), no("web view gone not found"));
}

// Ids count up from 1 and are not used again after a removal: with 1 and 2 given out and all
// listeners removed, the next is 3.
TEST_F(CoreCommandsTest, ListenersGetFreshIdsAndCheckedNames) {
  EXPECT_EQ(serve("app.add_listener", R"({"event":"resumed"})"), ok("1"));
  EXPECT_EQ(serve("app.add_listener", R"({"event":"resumed"})"), ok("2"));
  EXPECT_EQ(serve("app.remove_listener", R"({"event":"resumed","id":1})"), ok("null"));
  EXPECT_EQ(serve("app.remove_all_listeners", R"({"event":"resumed"})"), ok("null"));
  EXPECT_EQ(serve("app.add_listener", R"({"event":"resumed"})"), ok("3"));
  // A missing "event" has its own message; an empty one counts as a bad name and gets the naming
  // rule instead.
  EXPECT_EQ(serve("app.add_listener", "{}"), no("app.add_listener needs the name of a notification in \"event\""));
  EXPECT_EQ(serve("app.remove_listener", R"({"event":"resumed"})"), no("app.remove_listener needs the listener's \"id\""));
  // Names follow the rules of the event family.
  const std::string bad_name =
      ": \"event\" must be a name of 1 to 256 letters, digits, \"-\", \"/\", \":\" and \"_\"";
  EXPECT_EQ(serve("app.add_listener", R"({"event":""})"), no("app.add_listener" + bad_name));
  EXPECT_EQ(serve("app.add_listener", R"({"event":"a b"})"), no("app.add_listener" + bad_name));
  // 257 characters is one over the limit; the 256 used at the end of this test is the longest name
  // accepted.
  EXPECT_EQ(serve("app.add_listener", R"({"event":")" + std::string(257, 'x') + R"("})"),
            no("app.add_listener" + bad_name));
  EXPECT_EQ(serve("app.remove_all_listeners", R"({"event":"<x>"})"), no("app.remove_all_listeners" + bad_name));
  // The id is 4, straight after 3: the refused calls in between used up none.
  EXPECT_EQ(serve("app.add_listener", R"({"event":")" + std::string(256, 'x') + R"("})"), ok("4"));
}

TEST_F(CoreCommandsTest, ArgumentsThatAreNotJsonAreRefused) {
  // Broken JSON is refused even for window.title, which needs no arguments.
  EXPECT_EQ(serve("window.title", "{"), no("invalid arguments for command window.title"));
  // The string "1" is not converted to a number.
  EXPECT_EQ(serve("window.monitor_from_point", R"({"x":"1","y":2})"),
            no("window.monitor_from_point needs the numbers \"x\" and \"y\""));
  // Arguments a command does not use are ignored.
  EXPECT_EQ(serve("window.title", R"([1,2,3])"), ok(R"("Quillomar")"));
}

}  // namespace
}  // namespace quillomar::commands
