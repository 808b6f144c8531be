// SPDX-License-Identifier: MIT
// What the web engine reads once, as it starts.
#pragma once

#include <chrono>

#include "config/context.h"

namespace quillomar::shell::qt {

struct EngineEnvironment {
  bool assistive_technology = false;  // as the session's accessibility bus said at the start
};

// Applies every setting that the web engine takes only at its start: the private scheme of the
// application's own pages, page accessibility (asking the session's accessibility bus for at most
// accessibility_answer_limit), and the place for its other settings (command-line flags through
// QTWEBENGINE_CHROMIUM_FLAGS, the dictionaries path, a proxy). Runs on the event-loop thread once,
// after the main window is on the screen and before the first web engine object (profile, page,
// view) is made, which starts the engine and its helper processes; settings made later are not seen.
EngineEnvironment prepare_engine_environment(const config::Context& context,
                                             std::chrono::milliseconds accessibility_answer_limit);

}  // namespace quillomar::shell::qt
