// SPDX-License-Identifier: MIT
#include "navigation/link_decision.h"

#include <algorithm>
#include <array>
#include <optional>

#include "config/url.h"
#include "config/url_pattern.h"

namespace quillomar::navigation {
namespace {

// Maps an address to an action by its parsed scheme, the scheme lists here and the platform's
// origin patterns. Both decision functions refuse a target that does not parse and treat http(s)
// apart from the listed schemes; a scheme that no rule accepts ends as a refusal. No state is kept
// and nothing is opened: the result only names the action.
constexpr std::array<std::string_view, 3> kWindowSchemes = {"blob", "data", "about"};
// The schemes handed to the desktop's handler when the user clicked them.
constexpr std::array<std::string_view, 3> kHandlerSchemes = {"mailto", "tel", "sms"};
// Schemes that only make sense inside a browser engine, or that reach local files.
constexpr std::array<std::string_view, 8> kNowhereSchemes = {
    "file", "javascript", "view-source", "chrome", "chrome-extension", "devtools", "qrc", "filesystem"};

template <class List>
bool listed(const List& list, std::string_view scheme) {
  return std::find(list.begin(), list.end(), scheme) != list.end();
}

bool is_web(const config::Url& url) { return url.scheme == "http" || url.scheme == "https"; }

bool is_own_page(std::string_view current, const OwnPages& own) {
  if (is_platform_page(current, own.platform_origin_patterns)) return true;
  auto url = config::Url::parse(current);
  return url && url->scheme == own.local_scheme;
}

}  // namespace

bool is_platform_page(std::string_view url, std::span<const std::string_view> platform_origin_patterns) {
  auto parsed = config::Url::parse(url);
  if (!parsed) return false;
  return std::any_of(platform_origin_patterns.begin(), platform_origin_patterns.end(), [&](std::string_view text) {
    auto pattern = config::UrlPattern::parse(text);
    // A pattern that does not parse matches nothing, and the ones after it are still tried.
    return pattern && pattern->matches(*parsed);
  });
}

LinkAction decide_navigation(const NavigationRequest& request, const OwnPages& own) {
  const std::optional<config::Url> target = config::Url::parse(request.target);
  if (!target || listed(kNowhereSchemes, target->scheme)) return LinkAction::kRefuse;
  if (is_web(*target)) {
    if (request.in_frame) return LinkAction::kStay;
    const bool leaves_platform = !is_platform_page(request.target, own.platform_origin_patterns);
    // The current page counts too: a link clicked on an outside sign-in page stays in the window,
    // so the sign-in is not split between window and browser.
    if (request.user_clicked && leaves_platform && is_own_page(request.current, own)) {
      return LinkAction::kOpenInBrowser;
    }
    return LinkAction::kStay;
  }
  if (target->scheme == own.local_scheme || listed(kWindowSchemes, target->scheme)) return LinkAction::kStay;
  if (!listed(kHandlerSchemes, target->scheme)) return LinkAction::kRefuse;
  // Only the handler schemes get this far. in_frame is not consulted, so a clicked mailto: link
  // inside a frame also reaches the desktop.
  return request.user_clicked ? LinkAction::kOpenWithDesktop : LinkAction::kRefuse;
}

LinkAction decide_new_window(std::string_view target, bool user_initiated) {
  const std::optional<config::Url> url = config::Url::parse(target);
  if (!user_initiated || !url) return LinkAction::kRefuse;
  if (is_web(*url)) return LinkAction::kOpenInBrowser;
  // Unlike in decide_navigation, blob:, data:, about: and the private scheme are refused here.
  return listed(kHandlerSchemes, url->scheme) ? LinkAction::kOpenWithDesktop : LinkAction::kRefuse;
}

}  // namespace quillomar::navigation
