// SPDX-License-Identifier: MIT
// Icon data compiled into the program from icons/ at build time.
#pragma once

#include <cstdint>
#include <span>

namespace quillomar::config {

// icons/32x32.png, decoded: 32 x 32 pixels of RGBA.
std::span<const std::uint8_t> icon_32_rgba();
// icons/icon.icns, unchanged.
std::span<const std::uint8_t> icon_icns();

}  // namespace quillomar::config
