// SPDX-License-Identifier: MIT
// Addresses and origin patterns: "pattern\naddress". A parsed address has a host a browser could
// have written and parses again to the same parts; matching never fails on any pair.
#include <cstdint>
#include <string_view>

#include "config/url.h"
#include "config/url_pattern.h"
#include "fuzz_check.h"

using namespace quillomar::config;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string_view pattern_text;
  if (auto newline = text.find('\n'); newline != std::string_view::npos) {
    pattern_text = text.substr(0, newline);
    text.remove_prefix(newline + 1);
  }
  const auto url = Url::parse(text);
  if (!url) return 0;
  for (char c : url->host) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte > 0x20 && byte < 0x7f && c != '\\' && c != '/' && c != '@' && c != '%' && c != '?' && c != '#');
  }
  const auto again = Url::parse(url->text);
  FUZZ_CHECK(again && again->scheme == url->scheme && again->host == url->host && again->port == url->port &&
             again->path == url->path && again->query == url->query && again->fragment == url->fragment);
  FUZZ_CHECK(url->same_origin(*again));
  if (const auto pattern = UrlPattern::parse(pattern_text)) {
    // The same parts match the same way.
    FUZZ_CHECK(pattern->matches(*url) == pattern->matches(*again));
  }
  return 0;
}
