// SPDX-License-Identifier: MIT
// What the web engine reads once, as it starts.
#pragma once

#include <QStringList>
#include <chrono>

#include "appearance/color_scheme.h"
#include "config/context.h"

namespace quillomar::shell::qt {


struct EngineEnvironment {
  bool assistive_technology = false;  // as the session's accessibility bus said at the start
  QStringList spelling_languages;     // the locale's languages that have a dictionary
};

// Applies every setting that the web engine takes only at its start: the private scheme of the
// application's own pages, the colour scheme (command-line flags through
// QTWEBENGINE_CHROMIUM_FLAGS), the dictionaries folder (QTWEBENGINE_DICTIONARIES_PATH) and page
// accessibility. The colour scheme is the one the windows were filled for, read once before them;
// the accessibility bus is asked here, for at most accessibility_wait. Runs on the event-loop thread once, after the main window is on the screen and
// before the first web engine object (profile, page, view) is made, which starts the engine and its
// helper processes; settings made later are not seen. The spelling languages are for the profile.
EngineEnvironment prepare_engine_environment(const config::Context& context, appearance::ColorScheme scheme,
                                             std::chrono::milliseconds accessibility_wait);

}  // namespace quillomar::shell::qt
