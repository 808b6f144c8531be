// SPDX-License-Identifier: MIT
// The desktop's light or dark preference, read from the settings portal and handed to the web
// engine, so that pages see it through prefers-color-scheme.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "appearance/color_scheme.h"

namespace quillomar::shell::qt {

// The settings portal's org.freedesktop.appearance color-scheme on the session bus; nothing when
// there is no portal, no such setting, or no answer within timeout.
std::optional<std::uint32_t> read_portal_color_scheme(std::chrono::milliseconds timeout);

// The one place that gives the web engine the scheme. The engine of Qt 6.4 takes it only from its
// command line, so this must run before the engine starts (before the first web profile is
// made), and a change takes effect at the next start.
void apply_color_scheme(appearance::ColorScheme scheme);

}  // namespace quillomar::shell::qt
