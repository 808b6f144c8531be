// SPDX-License-Identifier: MIT
// Reads a fuzz input as a run of page calls, one a line: the command name, a space, and the
// argument object as JSON text ("menu.create {\"items\":[]}"). A run of calls lets one input make
// objects and then change, use and close them.
#pragma once

#include <string_view>
#include <vector>

namespace quillomar::fuzzing {

struct PageCallText {
  std::string_view command;
  std::string_view arguments;  // empty when the line has no space
};

inline std::vector<PageCallText> page_calls(std::string_view input, std::size_t most = 64) {
  std::vector<PageCallText> calls;
  while (!input.empty() && calls.size() < most) {
    const auto end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    const auto space = line.find(' ');
    if (space == std::string_view::npos) {
      calls.push_back({line, {}});
    } else {
      calls.push_back({line.substr(0, space), line.substr(space + 1)});
    }
  }
  return calls;
}

}  // namespace quillomar::fuzzing
