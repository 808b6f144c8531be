// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillomar::base {

// A TCP port written as decimal digits only (no sign, no space), 0 to 65535; nothing otherwise.
std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace quillomar::base
