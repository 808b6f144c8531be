// SPDX-License-Identifier: MIT
// Page calls as the page script sends them, through the whole bridge (key, access rules, routing
// to the shell's families or the program): every call with the right key is answered exactly once.
// The first line names the page's address (the application's local page, the platform, another
// site); the calls follow.
#include <cstdint>
#include <string_view>

#include "app/command_handler.h"
#include "fuzz_check.h"
#include "page_calls.h"
#include "commands/command_registry.h"
#include "commands/page_bridge.h"
#include "support/fake_desktop.h"
#include "support/fake_page_objects.h"

using namespace quillomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const config::Context context = config::build_context(commands::command_list()).value();
  static const bridge::BridgeKey key = bridge::BridgeKey::from_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const std::string page(input.substr(0, newline));
  input.remove_prefix(newline + 1);

  testing::FakeDesktop desktop = testing::FakeDesktop::with_main_window();
  testing::FakePageObjects objects;
  commands::PageBridge bridge(context, key, app::make_command_handler([] { return true; }), desktop, objects);
  const commands::CallSource source{"main", "main", "doc-a"};
  bridge.document_opened(key.text(), source, {page});

  for (const auto& call : fuzzing::page_calls(input)) {
    // Answered later, from the thread that probes the platform; its tests are the unit tests'.
    if (call.command == "check_online_status") continue;
    int answers = 0;
    bridge.receive({key.text(), std::string(call.command), std::string(call.arguments), {page}, source},
                   [&answers](bool, std::string) { ++answers; });
    FUZZ_CHECK(answers == 1);
  }
  return 0;
}
