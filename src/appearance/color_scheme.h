// SPDX-License-Identifier: MIT
// The desktop's light or dark preference, as the settings portal gives it, and how the web engine
// is told before it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillomar::appearance {

enum class ColorScheme { Light, Dark };

// The settings portal's org.freedesktop.appearance color-scheme: 1 prefers dark; 2 prefers
// light, and 0 (no preference, also GNOME's light setting), other values and no answer are light.
ColorScheme scheme_from_portal(std::optional<std::uint32_t> value);

// The engine's command-line switch that makes pages match prefers-color-scheme: dark.
inline constexpr std::string_view kDarkSwitch = "--force-dark-mode";

// The engine's extra command line (QTWEBENGINE_CHROMIUM_FLAGS) for scheme: flags as given, with
// the dark switch added for Dark and taken out for Light, so the desktop's answer stands.
std::string chromium_flags_for(std::string_view flags, ColorScheme scheme);

}  // namespace quillomar::appearance
