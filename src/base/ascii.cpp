// SPDX-License-Identifier: MIT
#include "base/ascii.h"

namespace quillomar::base {

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace quillomar::base
