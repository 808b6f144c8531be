// SPDX-License-Identifier: MIT
// Patterns for page addresses and window labels, as the page permissions use them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/url.h"

namespace quillomar::config {

// Whether text matches pattern, where "*" in pattern stands for any run of characters (also none)
// and every other character stands for itself, compared byte for byte.
bool glob_matches(std::string_view pattern, std::string_view text);

// A pattern for page addresses such as "https://*.example.com/*": a scheme, a host pattern and a
// path pattern, compared with glob_matches. Without a port in the pattern only the scheme's
// default port matches. Query, fragment and user information of the address are not looked at.
class UrlPattern {
 public:
  // Nothing when the text is not of the form scheme "://" host [":" port] path, or when the
  // host pattern is empty.
  static std::optional<UrlPattern> parse(std::string_view text);

  bool matches(const Url& url) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;  // lower case
  std::optional<std::uint16_t> port_;
  std::string path_;
};

}  // namespace quillomar::config
