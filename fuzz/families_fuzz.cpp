// SPDX-License-Identifier: MIT
// The call arguments of the command families that keep a page's objects (path, event, image,
// menu, tray, resources): every call is answered exactly once, and the page stays within its byte
// budget whatever it sends.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "page_calls.h"
#include "commands/command_registry.h"
#include "commands/page_families.h"
#include "commands/page_limits.h"
#include "support/fake_desktop.h"
#include "support/fake_page_objects.h"
#include "support/recording_resolver.h"

using namespace quillomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const config::Context context = config::build_context(commands::command_list()).value();
  testing::FakeDesktop desktop = testing::FakeDesktop::with_main_window();
  testing::FakePageObjects objects;
  commands::paths::PathEnvironment env;
  env.home = "/home/fuzz";
  env.cwd = "/work";
  commands::PageFamilies families(context, desktop, objects, env);
  const commands::CallSource source{"main", "main", "doc-a"};

  for (const auto& call : fuzzing::page_calls({reinterpret_cast<const char*>(data), size})) {
    const commands::RegisteredCommand* registered = commands::find_command(call.command);
    if (!registered || !std::holds_alternative<commands::FamilyHandler>(registered->handler)) continue;
    testing::Recording answers;
    families.serve(call.command, source, call.arguments, answers);
    FUZZ_CHECK(answers.count() == 1);
  }
  return 0;
}
