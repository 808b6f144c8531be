// SPDX-License-Identifier: MIT
// Character tests and case folding by ASCII rules. The <cctype> functions follow the process
// locale, which the desktop toolkit sets from the environment (a Turkish one lowers "I" to a
// dotless i, a Latin-1 one has more letters), so names and addresses are never read with them.
#pragma once

#include <string>
#include <string_view>

namespace quillomar::base {

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// text with A to Z lowered; every other byte as it is.
std::string to_lower_ascii(std::string_view text);

// text without the bytes of chars at its start and end (trimmed_front: at its start only).
std::string_view trimmed(std::string_view text, std::string_view chars = " \t");
std::string_view trimmed_front(std::string_view text, std::string_view chars = " \t");

}  // namespace quillomar::base
