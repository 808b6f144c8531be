// SPDX-License-Identifier: MIT
// What the web engine reads once, as it starts.
#pragma once

#include <QStringList>

#include "appearance/color_scheme.h"
#include "config/context.h"

namespace quillomar::shell::qt {


struct EngineEnvironment {
  QStringList spelling_languages;  // the locale's languages that have a dictionary
};

// Applies every setting that the web engine takes only at its start: the private scheme of the
// application's own pages, the colour scheme (command-line flags through
// QTWEBENGINE_CHROMIUM_FLAGS), the dictionaries folder (QTWEBENGINE_DICTIONARIES_PATH) and page
// accessibility, on when assistive_technology. The colour scheme and the accessibility status are
// what the desktop had said by then (qt/desktop_answers.h). Runs on the event-loop thread once,
// after the main window is on the screen and before the first web engine object (profile, page,
// view) is made, which starts the engine and its helper processes; settings made later are not
// seen. The spelling languages are for the profile.
EngineEnvironment prepare_engine_environment(const config::Context& context, appearance::ColorScheme scheme,
                                             bool assistive_technology);

}  // namespace quillomar::shell::qt
