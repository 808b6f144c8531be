// SPDX-License-Identifier: MIT
// The per-launch key of the page bridge: 128 random bits from the operating system, created once
// when the shell starts. The shell places it in the bridge object of its pages; a call that does
// not carry it is not from that object and is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quillomar::bridge {

class BridgeKey {
 public:
  static constexpr std::size_t kBytes = 16;

  // Fresh bits from getrandom(2); an Error when the system cannot give them.
  static base::Result<BridgeKey> generate();
  static BridgeKey from_bytes(const std::array<std::uint8_t, kBytes>& bytes) { return BridgeKey(bytes); }

  // 32 lower-case hexadecimal digits: the form pages carry.
  std::string text() const;
  // Whether presented is this key's text. Takes the same time wherever a difference lies.
  bool matches(std::string_view presented) const;

 private:
  explicit BridgeKey(const std::array<std::uint8_t, kBytes>& bytes) : bytes_(bytes) {}
  std::array<std::uint8_t, kBytes> bytes_;
};

}  // namespace quillomar::bridge
