// SPDX-License-Identifier: MIT
#include "config/url.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "base/port.h"

namespace quillomar::config {
namespace {

using base::is_ascii_digit;
using base::is_ascii_letter;
using base::to_lower_ascii;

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
    auto value = base::parse_port(port);
    if (!value) return false;
    url.port = *value;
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

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return std::nullopt;
}

std::optional<std::uint16_t> Url::effective_port() const { return port ? port : default_port(scheme); }

bool Url::same_origin(const Url& other) const {
  return scheme == other.scheme && host == other.host && effective_port() == other.effective_port();
}

PageAddress::PageAddress(std::string scheme, std::string host, std::optional<std::uint16_t> port, std::string text)
    : scheme(std::move(scheme)), host(std::move(host)), port(port), text(std::move(text)) {}

PageAddress::PageAddress(std::string_view text) : text(text) {
  if (auto url = Url::parse(text)) {
    scheme = std::move(url->scheme);
    host = std::move(url->host);
    port = url->port;
  }
}

std::optional<Url> PageAddress::url() const {
  std::optional<Url> parsed = Url::parse(text);
  if (!parsed) return std::nullopt;
  Url parts;
  parts.scheme = scheme;
  parts.host = host;
  parts.port = port;
  if (!parsed->same_origin(parts)) return std::nullopt;
  return parsed;
}

}  // namespace quillomar::config
