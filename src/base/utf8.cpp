// SPDX-License-Identifier: MIT
#include "base/utf8.h"

#include <optional>

namespace quillomar::base::utf8 {
namespace {

struct Lead {
  int length;                 // 0: no sequence begins with this byte
  unsigned char low, high;    // the range of the second byte
};

// The well-formed byte sequences of the Unicode standard (table 3-7), by their first byte.
Lead lead_of(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};  // shorter forms would be overlong
  if (b == 0xED) return {3, 0x80, 0x9F};  // surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};  // overlong
  if (b == 0xF4) return {4, 0x80, 0x8F};  // above U+10FFFF
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// The code point at text[pos], or nothing for an ill-formed part; pos moves past either.
std::optional<char32_t> decode_part(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char first = byte(pos);
  if (first < 0x80) return ++pos, first;
  const Lead lead = lead_of(first);
  ++pos;
  if (lead.length == 0) return std::nullopt;
  char32_t c = first & (0x7F >> lead.length);
  for (int k = 1; k < lead.length; ++k) {
    if (pos >= text.size()) return std::nullopt;
    const unsigned char next = byte(pos);
    const unsigned char low = k == 1 ? lead.low : 0x80;
    const unsigned char high = k == 1 ? lead.high : 0xBF;
    if (next < low || next > high) return std::nullopt;  // next begins the following part
    c = (c << 6) | (next & 0x3F);
    ++pos;
  }
  return c;
}

}  // namespace

char32_t decode(std::string_view text, std::size_t& pos) { return decode_part(text, pos).value_or(kReplacement); }

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool is_valid(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!decode_part(text, pos)) return false;
  }
  return true;
}

std::string to_valid(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) append(out, decode(text, pos));
  return out;
}

}  // namespace quillomar::base::utf8
