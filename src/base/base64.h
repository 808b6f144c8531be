// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillomar::base {

// The bytes of base64 text (RFC 4648, standard alphabet) in its one canonical form: groups of four
// characters, "=" only to pad the last group to four, and the bits that padding leaves over zero.
// Nothing for any other text, so one byte string has exactly one accepted spelling.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace quillomar::base
