// SPDX-License-Identifier: MIT
#include "appearance/color_scheme.h"

#include "base/command_switches.h"

namespace quillomar::appearance {

// Maps the portal's number to a scheme and rewrites the engine's flag text, word by word, to agree
// with it. An absent value compares unequal to 1, so it gives Light.
ColorScheme scheme_from_portal(std::optional<std::uint32_t> value) {
  return value == 1u ? ColorScheme::Dark : ColorScheme::Light;
}

std::string chromium_flags_for(std::string_view flags, ColorScheme scheme) {
  return base::with_switch(flags, kDarkSwitch, scheme == ColorScheme::Dark);
}

}  // namespace quillomar::appearance
