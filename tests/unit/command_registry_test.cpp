// SPDX-License-Identifier: MIT
#include "commands/command_registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/command_handler.h"
#include "bridge/page_access.h"
#include "commands/page_bridge.h"
#include "support/fake_desktop.h"
#include "support/fake_page_objects.h"

namespace quillomar::commands {
namespace {

// Checks the command registry against its lookup, its list of names and the page bridge. Both
// tests walk the registry itself, so a newly registered command is covered without editing them.
// full_name joins family and name with a dot, for example "window.title", which is the form that
// find_command and a PageCall take.
std::string full_name(const RegisteredCommand& command) {
  return std::string(command.family) + "." + std::string(command.name);
}

TEST(CommandRegistry, RegistersEachCommandOnceWithAHandler) {
  std::set<std::string> seen;
  for (const RegisteredCommand& command : command_registry()) {
    const std::string name = full_name(command);
    // insert() reports false in second when the name is already in the set, so the second of two
    // equal names fails here.
    EXPECT_TRUE(seen.insert(name).second) << name << " is registered twice";
    EXPECT_TRUE(std::visit([](auto handler) { return handler != nullptr; }, command.handler)) << name;
    // Compares addresses, not contents: the lookup must return the registry's own element, so the
    // registry has to keep its entries in one place between calls.
    EXPECT_EQ(find_command(name), &command) << name;
  }
  ASSERT_EQ(command_list().size(), command_registry().size());
  // The two lists must agree index by index, order included. The size assertion above keeps both
  // indexes in range.
  for (std::size_t i = 0; i < command_list().size(); ++i) {
    EXPECT_EQ(command_list()[i].family, command_registry()[i].family);
    EXPECT_EQ(command_list()[i].name, command_registry()[i].name);
  }
  // The lookup is exact: another case, a trailing space, a missing family or a missing name finds
  // nothing.
  for (const char* unregistered : {"window.set_title", "window.close", "Window.title", "window.title ", "window.",
                                   ".title", "title", "", "check_online_status"}) {
    EXPECT_EQ(find_command(unregistered), nullptr) << unregistered;
  }
}

// Every registered command, called by the application's own page through the whole bridge, is
// allowed and reaches its handler, which answers it or names what is wrong with its arguments.
TEST(CommandRegistry, EveryCommandReachesItsHandlerThroughTheBridge) {
  const config::Context context = config::build_context(command_list()).value();
  testing::FakeDesktop desktop = testing::FakeDesktop::with_main_window();
  testing::FakePageObjects objects;
  const bridge::BridgeKey key = bridge::BridgeKey::from_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  PageBridge bridge(context, key, app::make_command_handler([] { return true; }), desktop, objects);
  const std::string page = "quill://localhost/index.html#/chat";
  const CallSource source{"main", "main", "doc"};
  bridge.document_opened(key.text(), source, {page});

  for (const RegisteredCommand& command : command_registry()) {
    const std::string name = full_name(command);
    std::vector<std::pair<bool, std::string>> answers;
    // The answer is read as soon as receive returns, so a handler has to answer before that, and
    // exactly once.
    bridge.receive(PageCall{key.text(), name, "{}", {page}, source},
                   [&](bool ok, std::string payload) { answers.emplace_back(ok, std::move(payload)); });
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_EQ(answers.size(), 1u) << name;
    const auto& [ok, payload] = answers.front();
    if (ok) continue;
    EXPECT_NE(payload, bridge::not_found_text(name));
    EXPECT_NE(payload, bridge::not_allowed_text(name));
    // "{}" lacks what some commands need. window.monitor_from_point, for instance, answers that it
    // "needs the numbers" x and y, with its own name in front.
    EXPECT_TRUE(payload.starts_with(name)) << payload;
  }
}

}  // namespace
}  // namespace quillomar::commands
