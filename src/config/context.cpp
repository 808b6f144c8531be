// SPDX-License-Identifier: MIT
#include "config/context.h"

#include <charconv>

#include "config/embedded_icons.h"
#include "config/packaged_pages.h"
#include "config/settings.h"

namespace quillomar::config {
namespace {

// Builds the Context from the built-in constants and works out which address a window opens.
// build_context first does the steps that can fail, namely the development address, the version
// and the page permissions, and returns the first error before it starts to fill a Context.
// resolve_start_page then needs the finished Context for its base_url.
bool parse_unsigned(std::string_view text, unsigned& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars stops at the first character that isn't a digit, so "3-beta" would read as 3
  // without the end test. A number too large for unsigned sets ec.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

WindowConfig main_window() {
  WindowConfig w;
  w.label = std::string(kMainWindowLabel);
  w.url = std::string(kMainWindowUrl);
  w.title = std::string(kMainWindowTitle);
  w.width = kMainWindowWidth;
  w.height = kMainWindowHeight;
  w.min_width = kMainWindowMinWidth;
  w.min_height = kMainWindowMinHeight;
  w.center = true;
  return w;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion v;
  auto first = text.find('.');
  auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  if (!parse_unsigned(text.substr(0, first), v.major) ||
      !parse_unsigned(text.substr(first + 1, second - first - 1), v.minor) ||
      !parse_unsigned(text.substr(second + 1), v.patch)) {
    return std::nullopt;
  }
  return v;
}

std::string resolve_start_page(const Context& context, const WindowConfig& window) {
  if (window.url == "index.html") return context.base_url.text;
  if (auto absolute = Url::parse(window.url)) return absolute->text;
  std::string base = context.base_url.text;
  // Replaces what follows the base's last "/": a base ending in "/app/main" with "help.html" ends
  // in "/app/help.html".
  return base.substr(0, base.rfind('/') + 1) + window.url;
}

base::Result<Context> build_context(CommandList commands) {
  auto base = Url::parse(kDevelopmentUrl);
  if (!base) return base::Error{"the development address does not parse"};
  auto version = SemanticVersion::parse(kVersion);
  if (!version) return base::Error{"the version does not parse"};
  auto permissions = build_page_permissions(commands);
  if (!permissions) return permissions.error();

  Context c;
  c.product_name = std::string(kProductName);
  c.identifier = std::string(kIdentifier);
  c.package = {std::string(kProductName), *version, std::string(kPackageName),
               std::string(kDescription), std::string(kAuthors)};
  c.base_url = std::move(*base);
  c.local_scheme = std::string(kLocalScheme);
  c.windows.push_back(main_window());
  auto pixels = icon_32_rgba();
  // The size is written by hand and must match the icon's data: 32 x 32 x 4 = 4096 bytes.
  c.default_window_icon = RgbaImage{32, 32, {pixels.begin(), pixels.end()}};
  c.app_icon_icns = icon_icns();
  c.packaged_pages = packaged_page_files();
  c.page_permissions = std::move(permissions.value());
  return c;
}

}  // namespace quillomar::config
