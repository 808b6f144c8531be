// SPDX-License-Identifier: MIT
#include "config/url_pattern.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/port.h"

namespace quillomar::config {
// Tests page addresses against patterns part by part: scheme exactly, host and path as globs, port
// by its effective value. Parsing lowers the pattern's scheme and host, as Url::parse does for
// addresses, so a byte comparison is enough there, while paths stay case-sensitive. Host and path
// are matched separately, so a star in the host cannot run on into the path.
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
      // On a mismatch the last star takes one more character and the rest is tried again: for
      // "*ab" on "aab" the star first takes nothing, then "a".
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
  pattern.scheme_ = base::to_lower_ascii(text.substr(0, separator));
  std::string_view rest = text.substr(separator + 3);
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  pattern.path_ = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    auto value = base::parse_port(port);
    if (!value) return std::nullopt;
    pattern.port_ = *value;
    authority = authority.substr(0, colon);
  }
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  pattern.host_ = base::to_lower_ascii(authority);
  return pattern;
}

bool UrlPattern::matches(const Url& url) const {
  if (url.scheme != scheme_ || url.host.empty()) return false;
  if (!glob_matches(host_, url.host)) return false;
  // A port left out means the default on both sides, so an https pattern without one accepts
  // ":443" but not ":8443".
  auto wanted_port = port_ ? port_ : default_port(scheme_);
  if (url.effective_port() != wanted_port) return false;
  return glob_matches(path_, url.path.empty() ? "/" : url.path);
}

}  // namespace quillomar::config
