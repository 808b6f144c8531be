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
  bool in_frame = false;      // a frame inside the page navigates, not the page itself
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
// - mail, phone and text-message addresses (mailto:, tel:, sms:) go to the desktop's handler when
//   the user clicked them, and nowhere otherwise, so pages cannot launch handlers on their own;
// - every other scheme (smb:, ssh:, steam:, editor handlers, ...) goes nowhere, clicked or not:
//   its handler may mount shares, connect or start programs, which no link in a chat should do.
// Redirects, form posts and script navigations stay in the window wherever they lead, so sign-in
// through an outside identity provider works in the window. In a frame, what the window keeps
// stays in the frame, and user_clicked is the engine's word that a user gesture led there.
LinkAction decide_navigation(const NavigationRequest& request, const OwnPages& own);

// Where a request for a new window (a link with target=_blank, window.open) goes: only one the
// user started (user_initiated: the engine's user gesture) goes anywhere, http(s) to the browser,
// mailto:, tel:, sms: to the desktop's handler; everything else nowhere. No new window is made.
LinkAction decide_new_window(std::string_view target, bool user_initiated);

// Whether url (an absolute address) is a page of the platform.
bool is_platform_page(std::string_view url, std::span<const std::string_view> platform_origin_patterns);

}  // namespace quillomar::navigation
