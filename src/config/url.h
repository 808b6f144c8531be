// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillomar::config {

// The port a scheme uses when a URL names none: http 80, https 443; nothing for other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// An absolute URL, split into the parts the application looks at. Scheme and host are kept in
// lower case (ASCII letters only); everything else as written.
struct Url {
  std::string scheme;
  std::string host;                  // empty for addresses without an authority (about:blank)
  std::optional<std::uint16_t> port;  // only when written explicitly
  std::string path;                  // "/" when an authority is followed by nothing
  std::string query;                 // without the "?"
  std::string fragment;              // without the "#"
  std::string text;                  // the whole address as it was parsed

  // Parses an absolute URL; nothing for a relative or malformed one.
  static std::optional<Url> parse(std::string_view text);

  // The port in effect: the explicit one, else the scheme's default (http 80, https 443), else none.
  std::optional<std::uint16_t> effective_port() const;
  // Scheme, host and effective port are all equal.
  bool same_origin(const Url& other) const;
};

// A page's address as the web view's own URL type splits it: scheme and host as the web view sees
// them (the host in its ASCII form, an IPv6 host in brackets), the port only when the address
// holds one, and the whole address as text. The rules decide on scheme, host and port from here;
// the text gives the path, and the core's own parser reads it as a second line.
struct PageAddress {
  std::string scheme;
  std::string host;
  std::optional<std::uint16_t> port;
  std::string text;

  PageAddress() = default;
  PageAddress(std::string scheme, std::string host, std::optional<std::uint16_t> port, std::string text);
  // An address known only as text (the program's own ones): split by the core's parser.
  PageAddress(std::string_view text);
  PageAddress(const std::string& text) : PageAddress(std::string_view(text)) {}
  PageAddress(const char* text) : PageAddress(std::string_view(text)) {}

  // The address as the rules read it: nothing when the text does not parse, or when its scheme,
  // host or port differ from the parts, so that no rule sees a host the web view does not.
  std::optional<Url> url() const;

  bool operator==(const PageAddress&) const = default;
};

}  // namespace quillomar::config
