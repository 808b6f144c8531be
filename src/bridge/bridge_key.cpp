// SPDX-License-Identifier: MIT
#include "bridge/bridge_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace quillomar::bridge {

// Makes the 16-byte key and checks what pages present against it. generate fills the bytes, text
// writes them as digits, and matches compares in that text form, so the same key in upper-case
// digits does not match.
base::Result<BridgeKey> BridgeKey::generate() {
  std::array<std::uint8_t, kBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      // A signal can interrupt the wait; the loop then asks again for the bytes still missing.
      if (errno == EINTR) continue;
      return base::Error{std::string("no random bits for the page bridge key: ") + std::strerror(errno)};
    }
    filled += std::size_t(got);
  }
  return BridgeKey(bytes);
}

std::string BridgeKey::text() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(kBytes * 2);
  for (std::uint8_t b : bytes_) {
    // High half first: 0xA7 becomes "a7".
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

bool BridgeKey::matches(std::string_view presented) const {
  const std::string expected = text();
  if (presented.size() != expected.size()) return false;
  unsigned char difference = 0;
  // Gathers the differing bits of every pair instead of leaving at the first mismatch.
  for (std::size_t i = 0; i < expected.size(); ++i) difference |= expected[i] ^ presented[i];
  return difference == 0;
}

}  // namespace quillomar::bridge
