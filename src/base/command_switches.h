// SPDX-License-Identifier: MIT
// A program's extra command line kept as one text of switches separated by blanks (the web
// engine's QTWEBENGINE_CHROMIUM_FLAGS).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace quillomar::base {

// switches with every copy of word taken out and, when present, word once at the end; the other
// switches stay in their order, one blank between each two.
inline std::string with_switch(std::string_view switches, std::string_view word, bool present) {
  std::string out;
  auto add = [&out](std::string_view part) {
    if (!out.empty()) out += ' ';
    out += part;
  };
  while (!switches.empty()) {
    const std::size_t start = switches.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    switches.remove_prefix(start);
    const std::size_t end = std::min(switches.find(' '), switches.size());
    if (switches.substr(0, end) != word) add(switches.substr(0, end));
    switches.remove_prefix(end);
  }
  if (present) add(word);
  return out;
}

}  // namespace quillomar::base
