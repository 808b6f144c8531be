// SPDX-License-Identifier: MIT
#include "base/port.h"

#include <charconv>

namespace quillomar::base {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  // from_chars reads no sign and no space into an unsigned type, and fails on empty text.
  std::uint16_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

}  // namespace quillomar::base
