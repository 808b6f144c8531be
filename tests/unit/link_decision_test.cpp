// SPDX-License-Identifier: MIT
#include "navigation/link_decision.h"

#include <gtest/gtest.h>

#include "config/settings.h"

namespace quillomar::navigation {
namespace {

// Feeds tables of addresses to the link decisions and compares the LinkAction that comes back with
// the one in the row. Decide covers a navigation inside the window, where the answer depends on
// the target, the current page, the click and whether it happens in a frame. NewWindow covers
// requests for another window, which are judged on the target and the user's gesture alone. The
// last test checks is_platform_page by itself, with the same origin patterns that the first table
// uses. The three address constants stand for the platform, the local start page and a site that
// is neither.
constexpr const char* kLive = "https://app.quillomar.ai/chat";
// The chat route sits after the '#', so it is a fragment and the document itself is index.html.
constexpr const char* kOffline = "quill://localhost/index.html#/chat";
constexpr const char* kOutside = "https://idp.example/login";

struct LinkCase {
  const char* name;
  const char* target;
  // The page the navigation starts from; empty when nothing has loaded yet, as in the first_load
  // row.
  const char* current;
  // For the same mailto target on kLive, true gives kOpenWithDesktop and false gives kRefuse.
  bool clicked;
  LinkAction action;
  // Last and defaulted, so rows for the page itself leave it out and frame rows end in an extra
  // true.
  bool in_frame = false;
};

class Decide : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Decide, SendsTheNavigationWhereItBelongs) {
  // Built from the application's own configuration while the rows spell out quillomar.ai
  // addresses, so a change to the patterns or the local scheme can fail rows here.
  const OwnPages own{config::kPlatformOriginPatterns, config::kLocalScheme};
  const LinkCase& c = GetParam();
  // The braces fill the request by position. Target and current are both strings, so swapping them
  // would still compile but test the opposite direction.
  EXPECT_EQ(decide_navigation({c.target, c.current, c.clicked, c.in_frame}, own), c.action);
}

// The current page and the frame flag can change the answer for one kind of target: a clicked
// outside https link opens in the browser from kLive, but stays from kOutside or inside a frame.
// The whole origin counts, so http on the platform's own host is treated as outside, and so is a
// host that merely begins with quillomar.ai. The row's name becomes part of the test's name, so it
// must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Decide,
    ::testing::Values(
        // Clicked links on the application's own pages.
        LinkCase{"platform_to_platform", "https://app.quillomar.ai/settings", kLive, true, LinkAction::kStay},
        LinkCase{"platform_to_other_platform_host", "https://docs.quillomar.ai/x", kLive, true, LinkAction::kStay},
        LinkCase{"platform_to_bare_domain", "https://quillomar.ai/pricing", kLive, true, LinkAction::kStay},
        LinkCase{"platform_to_outside_https", "https://example.org/a", kLive, true, LinkAction::kOpenInBrowser},
        LinkCase{"platform_to_outside_http", "http://example.org/a", kLive, true, LinkAction::kOpenInBrowser},
        LinkCase{"platform_to_its_host_over_http", "http://app.quillomar.ai/chat", kLive, true,
                 LinkAction::kOpenInBrowser},
        LinkCase{"platform_to_lookalike_host", "https://quillomar.ai.evil.example/", kLive, true,
                 LinkAction::kOpenInBrowser},
        LinkCase{"offline_page_to_outside", "https://example.org/", kOffline, true, LinkAction::kOpenInBrowser},
        LinkCase{"offline_page_to_platform", kLive, kOffline, true, LinkAction::kStay},
        // Navigations nobody clicked stay: redirects, form posts, scripts (sign-in runs so).
        LinkCase{"redirect_to_identity_provider", kOutside, kLive, false, LinkAction::kStay},
        LinkCase{"identity_provider_back_to_platform", "https://app.quillomar.ai/auth/callback", kOutside, false,
                 LinkAction::kStay},
        // On a page outside the platform, its own links stay in the window (multi-page sign-in).
        LinkCase{"outside_page_link", "https://idp2.example/next", kOutside, true, LinkAction::kStay},
        LinkCase{"first_load", kLive, "", false, LinkAction::kStay},
        LinkCase{"start_page_in_error", kOffline, kLive, false, LinkAction::kStay},
        // Other schemes go to the desktop only when clicked.
        LinkCase{"mailto_clicked", "mailto:team@quillomar.ai", kLive, true, LinkAction::kOpenWithDesktop},
        LinkCase{"tel_clicked", "tel:+15551234", kLive, true, LinkAction::kOpenWithDesktop},
        LinkCase{"mailto_from_script", "mailto:team@quillomar.ai", kLive, false, LinkAction::kRefuse},
        LinkCase{"mailto_clicked_on_outside_page", "mailto:a@b.example", kOutside, true,
                 LinkAction::kOpenWithDesktop},
        LinkCase{"sms_clicked", "sms:+15551234", kLive, true, LinkAction::kOpenWithDesktop},
        LinkCase{"mailto_upper_case_scheme", "MAILTO:team@quillomar.ai", kLive, true, LinkAction::kOpenWithDesktop},
        // Schemes whose handlers mount, connect or start programs go nowhere, clicked or not.
        LinkCase{"smb_clicked", "smb://files.example/share", kLive, true, LinkAction::kRefuse},
        LinkCase{"ssh_clicked", "ssh://files.example", kLive, true, LinkAction::kRefuse},
        LinkCase{"steam_clicked", "steam://run/570", kLive, true, LinkAction::kRefuse},
        LinkCase{"editor_handler_clicked", "vscode://file/etc/passwd", kLive, true, LinkAction::kRefuse},
        LinkCase{"smb_clicked_on_outside_page", "smb://files.example/share", kOutside, true, LinkAction::kRefuse},
        LinkCase{"smb_clicked_on_offline_page", "smb://files.example/share", kOffline, true, LinkAction::kRefuse},
        LinkCase{"unknown_scheme_from_script", "steam://run/570", kLive, false, LinkAction::kRefuse},
        // Frames: pages and the engine's own documents load in the frame; handlers as for the page.
        LinkCase{"frame_to_outside", "https://example.org/embed", kLive, false, LinkAction::kStay, true},
        LinkCase{"frame_link_to_outside", "https://example.org/embed", kLive, true, LinkAction::kStay, true},
        LinkCase{"frame_about_blank", "about:blank", kLive, false, LinkAction::kStay, true},
        LinkCase{"frame_mailto_with_gesture", "mailto:a@b.example", kLive, true, LinkAction::kOpenWithDesktop, true},
        LinkCase{"frame_mailto_without_gesture", "mailto:a@b.example", kLive, false, LinkAction::kRefuse, true},
        LinkCase{"frame_ssh_with_gesture", "ssh://files.example", kLive, true, LinkAction::kRefuse, true},
        LinkCase{"frame_file", "file:///etc/passwd", kLive, true, LinkAction::kRefuse, true},
        // Local files and the engine's own schemes go nowhere, clicked or not.
        LinkCase{"file_clicked", "file:///etc/passwd", kLive, true, LinkAction::kRefuse},
        LinkCase{"file_dropped", "file:///home/ann/photo.png", kLive, false, LinkAction::kRefuse},
        LinkCase{"file_upper_case_scheme", "FILE:///etc/passwd", kLive, true, LinkAction::kRefuse},
        LinkCase{"view_source", "view-source:https://app.quillomar.ai/", kLive, true, LinkAction::kRefuse},
        LinkCase{"chrome_internal", "chrome://gpu", kLive, false, LinkAction::kRefuse},
        LinkCase{"not_an_address", "not an address", kLive, true, LinkAction::kRefuse},
        // Pages the engine makes itself stay.
        LinkCase{"blob", "blob:https://app.quillomar.ai/1234", kLive, true, LinkAction::kStay},
        LinkCase{"about_blank", "about:blank", kLive, false, LinkAction::kStay}),
    [](const auto& info) { return info.param.name; });

struct NewWindowCase {
  const char* name;
  const char* target;
  // Without a gesture the answer is kRefuse, even for an https address that a click would send to
  // the browser.
  bool user_initiated;
  LinkAction action;
};

class NewWindow : public ::testing::TestWithParam<NewWindowCase> {};

// decide_new_window is given no list of own pages, so it cannot keep a platform page in the
// application: kLive goes to the browser here, although the same target stays when it is followed
// inside the window.
TEST_P(NewWindow, OpensOnlyWhatTheUserStartedAndOnlyOutside) {
  const NewWindowCase& c = GetParam();
  EXPECT_EQ(decide_new_window(c.target, c.user_initiated), c.action);
}

// Web addresses go to the browser and mailto, tel and sms to the desktop. The application's local
// page is refused as well, since its scheme is neither a web one nor one of those three.
INSTANTIATE_TEST_SUITE_P(
    Table, NewWindow,
    ::testing::Values(
        NewWindowCase{"https_clicked", "https://example.org/a", true, LinkAction::kOpenInBrowser},
        NewWindowCase{"http_clicked", "http://example.org/a", true, LinkAction::kOpenInBrowser},
        NewWindowCase{"platform_page_clicked", kLive, true, LinkAction::kOpenInBrowser},
        NewWindowCase{"https_without_gesture", "https://example.org/a", false, LinkAction::kRefuse},
        NewWindowCase{"mailto_clicked", "mailto:a@b.example", true, LinkAction::kOpenWithDesktop},
        NewWindowCase{"tel_clicked", "tel:+15551234", true, LinkAction::kOpenWithDesktop},
        NewWindowCase{"sms_clicked", "sms:+15551234", true, LinkAction::kOpenWithDesktop},
        NewWindowCase{"mailto_without_gesture", "mailto:a@b.example", false, LinkAction::kRefuse},
        NewWindowCase{"smb_clicked", "smb://files.example/share", true, LinkAction::kRefuse},
        NewWindowCase{"steam_clicked", "steam://run/570", true, LinkAction::kRefuse},
        NewWindowCase{"file_clicked", "file:///etc/passwd", true, LinkAction::kRefuse},
        NewWindowCase{"javascript_clicked", "javascript:alert(1)", true, LinkAction::kRefuse},
        NewWindowCase{"local_scheme_clicked", kOffline, true, LinkAction::kRefuse},
        NewWindowCase{"not_an_address", "not an address", true, LinkAction::kRefuse}),
    [](const auto& info) { return info.param.name; });

// Both a subdomain and the bare domain match the patterns.
TEST(PlatformPage, MatchesTheOriginPatterns) {
  EXPECT_TRUE(is_platform_page(kLive, config::kPlatformOriginPatterns));
  EXPECT_TRUE(is_platform_page("https://quillomar.ai/", config::kPlatformOriginPatterns));
  // The host matches but the port does not: 8443 is not the https default, so this is another
  // origin.
  EXPECT_FALSE(is_platform_page("https://app.quillomar.ai:8443/", config::kPlatformOriginPatterns));
  // The local page is no platform page; OwnPages takes the local scheme as a separate value beside
  // the patterns.
  EXPECT_FALSE(is_platform_page(kOffline, config::kPlatformOriginPatterns));
  // An empty address must be answered with false, because a first load has an empty current page.
  EXPECT_FALSE(is_platform_page("", config::kPlatformOriginPatterns));
}

}  // namespace
}  // namespace quillomar::navigation
