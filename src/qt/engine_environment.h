// SPDX-License-Identifier: MIT
// What the web engine reads once, as it starts.
#pragma once

#include "config/context.h"

namespace quillomar::shell::qt {

// Applies every setting that the web engine takes only at its start: the private scheme of the
// application's own pages, and the place for its command-line flags (QTWEBENGINE_CHROMIUM_FLAGS),
// dictionaries path, proxy and accessibility. Runs on the event-loop thread once, after the main
// window is on the screen and before the first web engine object (profile, page, view) is made,
// which starts the engine and its helper processes; settings made later are not seen.
void prepare_engine_environment(const config::Context& context);

}  // namespace quillomar::shell::qt
