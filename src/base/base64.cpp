// SPDX-License-Identifier: MIT
#include "base/base64.h"

namespace quillomar::base {

// Decodes base64 strictly: it checks the length, strips the padding, then shifts six bits in per
// character and takes a byte out whenever eight are waiting.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  text.remove_suffix(padding);
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t bits = 0;
  // Bits not yet written out: 0, 2 or 4 after each character that completes a byte. Older bits
  // stay above them in bits and are masked off.
  int count = 0;
  for (char c : text) {
    const auto value = kAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;  // also a third "=" or one inside
    bits = (bits << 6) | std::uint32_t(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(std::uint8_t((bits >> count) & 0xFF));
    }
  }
  // "QQ==" leaves four zero bits and gives the byte 65; "QR==" leaves 0001 and is refused.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;  // stray bits in the last character
  return out;
}

}  // namespace quillomar::base
