// SPDX-License-Identifier: MIT
#include "config/url_pattern.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quillomar::config {
namespace {

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Greedy matching with one back-tracking point: the last "*" seen.
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<UrlPattern> UrlPattern::parse(std::string_view text) {
  auto separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  UrlPattern pattern;
  pattern.text_ = std::string(text);
  pattern.scheme_ = to_lower_ascii(text.substr(0, separator));
  std::string_view rest = text.substr(separator + 3);
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  pattern.path_ = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    std::uint16_t value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size()) return std::nullopt;
    pattern.port_ = value;
    authority = authority.substr(0, colon);
  }
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  pattern.host_ = to_lower_ascii(authority);
  return pattern;
}

bool UrlPattern::matches(const Url& url) const {
  if (url.scheme != scheme_ || url.host.empty()) return false;
  if (!glob_matches(host_, url.host)) return false;
  auto wanted_port = port_ ? port_ : default_port(scheme_);
  if (url.effective_port() != wanted_port) return false;
  return glob_matches(path_, url.path.empty() ? "/" : url.path);
}

}  // namespace quillomar::config
