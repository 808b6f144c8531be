// SPDX-License-Identifier: MIT
// What the program tells the user through the shell (AppHandle::show_notice). Included by
// shell/shell.h.
#pragma once

#include <string>

namespace quillomar::shell {

// Plain text, no markup.
struct Notice {
  std::string title;
  std::string body;
  bool failure = false;  // something went wrong
};

}  // namespace quillomar::shell
