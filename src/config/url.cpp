// SPDX-License-Identifier: MIT
#include "config/url.h"

#include <algorithm>
#include <charconv>

namespace quillomar::config {
namespace {

// Plain ASCII: the <cctype> functions follow the process locale, which the desktop toolkit sets
// from the environment (a Turkish one lowers "I" to a dotless i, a Latin-1 one has more letters).
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

bool valid_scheme(std::string_view s) {
  if (s.empty() || !is_ascii_letter(s[0])) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
  });
}

bool has_control_or_space(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// Whether host could be a host as a browser writes it once it has read an address: ASCII only
// (international names in their xn-- form), none of the characters that the URL standard forbids
// in a domain, and an IPv6 literal of hex digits, colons and dots only. A browser ends the host at
// some of these ("\\" is a "/" to it), so a host holding one is not the host the browser sees.
bool canonical_host(std::string_view host) {
  if (host.starts_with('[')) {
    if (host.size() < 3 || !host.ends_with(']')) return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
      return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    });
  }
  static constexpr std::string_view kForbidden = "#/:<>?@[\\]^|%";
  return std::none_of(host.begin(), host.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte >= 0x7f || kForbidden.find(c) != std::string_view::npos;
  });
}

// Splits "host[:port]" (with an optional "user@" in front, which is dropped); false when malformed.
bool parse_authority(std::string_view authority, Url& url) {
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (!port.empty()) {
    std::uint16_t value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (ec != std::errc() || end != port.data() + port.size()) return false;
    url.port = value;
  }
  if (!canonical_host(host)) return false;
  url.host = to_lower_ascii(host);
  return true;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
  if (text.empty() || has_control_or_space(text)) return std::nullopt;
  auto colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) return std::nullopt;

  Url url;
  url.text = std::string(text);
  url.scheme = to_lower_ascii(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);

  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    auto slash = rest.find('/');
    if (!parse_authority(rest.substr(0, slash), url)) return std::nullopt;
    if (url.host.empty() && (url.scheme == "http" || url.scheme == "https")) return std::nullopt;
    url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  } else {
    url.path = std::string(rest);
  }
  return url;
}

std::optional<std::uint16_t> Url::effective_port() const {
  if (port) return port;
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

bool Url::same_origin(const Url& other) const {
  return scheme == other.scheme && host == other.host && effective_port() == other.effective_port();
}

}  // namespace quillomar::config
