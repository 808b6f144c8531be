// SPDX-License-Identifier: MIT
// Where a navigation of the main window's page goes: the window, the user's browser, the
// desktop's handler for the address's scheme, or nowhere.
#pragma once

#include <span>
#include <string_view>

namespace quillomar::navigation {

enum class LinkAction {
  kStay,              // the window follows the navigation
  kOpenInBrowser,     // the default browser opens the address; the window stays where it is
  kOpenWithDesktop,   // the desktop's handler for the scheme (mail, phone, ...); the window stays
  kRefuse,            // nothing happens
};

// What the engine tells about a navigation of a window's top-level page.
struct NavigationRequest {
  std::string_view target;   // the address asked for
  std::string_view current;  // the address of the page shown now (empty before the first)
  bool user_clicked = false;  // a link the user clicked, as opposed to a redirect, form post or script
};

// The application's own addresses: the platform's origin patterns and the private scheme.
struct OwnPages {
  std::span<const std::string_view> platform_origin_patterns;
  std::string_view local_scheme;
};

// The rules:
// - file: addresses, addresses that do not parse, and schemes of the engine's own inner workings
//   (javascript:, view-source:, chrome:, ...) go nowhere;
// - http(s), blob:, data:, about: and the private scheme stay in the window, except a link the
//   user clicked on one of the application's own pages (platform or private scheme) that leads to
//   an http(s) page outside the platform: that opens in the browser;
// - any other scheme (mailto:, tel:, ...) goes to the desktop's handler when the user clicked it,
//   and nowhere otherwise, so pages cannot launch handlers on their own.
// Redirects, form posts and script navigations stay in the window wherever they lead, so sign-in
// through an outside identity provider works in the window.
LinkAction decide_navigation(const NavigationRequest& request, const OwnPages& own);

// Whether url (an absolute address) is a page of the platform.
bool is_platform_page(std::string_view url, std::span<const std::string_view> platform_origin_patterns);

}  // namespace quillomar::navigation
