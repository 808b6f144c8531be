// SPDX-License-Identifier: MIT
// The program's one reading of UTF-8. Well-formed means shortest forms only, no surrogates and
// nothing above U+10FFFF. Ill-formed bytes read as U+FFFD, one for each maximal part that could
// begin a well-formed sequence, or for each byte that cannot (the practice Unicode recommends, and
// the one the JSON library follows when it writes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillomar::base::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// The code point at text[pos], moving pos past it; U+FFFD for an ill-formed part, past which pos
// moves (at least one byte). pos must be below text.size().
char32_t decode(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of c; c must be a Unicode scalar value.
void append(std::string& out, char32_t c);

bool is_valid(std::string_view text);

// text with each ill-formed part replaced by U+FFFD.
std::string to_valid(std::string_view text);

}  // namespace quillomar::base::utf8
