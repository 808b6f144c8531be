// SPDX-License-Identifier: MIT
#include "appearance/color_scheme.h"

#include <algorithm>

namespace quillomar::appearance {

// Maps the portal's number to a scheme and rewrites the engine's flag text, word by word, to agree
// with it. An absent value compares unequal to 1, so it gives Light.
ColorScheme scheme_from_portal(std::optional<std::uint32_t> value) {
  return value == 1u ? ColorScheme::Dark : ColorScheme::Light;
}

std::string chromium_flags_for(std::string_view flags, ColorScheme scheme) {
  std::string out;
  auto add = [&out](std::string_view word) {
    if (!out.empty()) out += ' ';
    out += word;
  };
  while (!flags.empty()) {
    const std::size_t start = flags.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    flags.remove_prefix(start);
    // The last word has no space after it: find answers npos, which min cuts to the length left.
    const std::size_t end = std::min(flags.find(' '), flags.size());
    if (flags.substr(0, end) != kDarkSwitch) add(flags.substr(0, end));
    flags.remove_prefix(end);
  }
  // Every copy was dropped above, so Dark ends with exactly one switch, in last place.
  if (scheme == ColorScheme::Dark) add(kDarkSwitch);
  return out;
}

}  // namespace quillomar::appearance
