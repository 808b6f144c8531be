// SPDX-License-Identifier: MIT
#include "base/ascii.h"

namespace quillomar::base {

// Lowers and trims text byte by byte, independent of the locale. Lowering returns a new string,
// while the trimming functions return views into the caller's text, valid only as long as that
// text.
std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trimmed(std::string_view text, std::string_view chars) {
  const auto first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  // For "  a b " first is 2 and the last kept byte is at 4, so the length is 4 - 2 + 1 = 3: "a b".
  return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

std::string_view trimmed_front(std::string_view text, std::string_view chars) {
  const auto first = text.find_first_not_of(chars);
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

}  // namespace quillomar::base
