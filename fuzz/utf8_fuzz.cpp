// SPDX-License-Identifier: MIT
// The UTF-8 codec: replacing makes well-formed text, well-formed text stays as it is, and decoding
// then encoding gives the replaced text.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "fuzz_check.h"

using namespace quillomar::base;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string valid = utf8::to_valid(text);
  FUZZ_CHECK(utf8::is_valid(valid));
  FUZZ_CHECK(utf8::is_valid(text) == (valid == text));
  std::string encoded;
  for (std::size_t pos = 0; pos < valid.size();) {
    const std::size_t before = pos;
    utf8::append(encoded, utf8::decode(valid, pos));
    FUZZ_CHECK(pos > before && pos - before <= 4);
  }
  FUZZ_CHECK(encoded == valid);
  return 0;
}
