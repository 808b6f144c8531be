// SPDX-License-Identifier: MIT
// JSON text as a page sends it: what parses writes JSON that parses to the same writing again, and
// any text quoted as a string reads back as that text with ill-formed UTF-8 replaced.
#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "base/json.h"

using namespace quillomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto quoted = json::parse(json::quote(text));
  FUZZ_CHECK(quoted && quoted->as_string());
  FUZZ_CHECK(*quoted->as_string() == base::utf8::to_valid(text));

  const auto value = json::parse(text);
  if (!value) return 0;
  const std::string written = value->dump();
  FUZZ_CHECK(base::utf8::is_valid(written));
  const auto again = json::parse(written);
  FUZZ_CHECK(again);
  FUZZ_CHECK(again->dump() == written);
  return 0;
}
