// SPDX-License-Identifier: MIT
#include "navigation/link_decision.h"

#include <gtest/gtest.h>

#include "config/settings.h"

namespace quillomar::navigation {
namespace {

constexpr const char* kLive = "https://app.quillomar.ai/chat";
constexpr const char* kOffline = "quill://localhost/index.html#/chat";
constexpr const char* kOutside = "https://idp.example/login";

struct LinkCase {
  const char* name;
  const char* target;
  const char* current;
  bool clicked;
  LinkAction action;
};

class Decide : public ::testing::TestWithParam<LinkCase> {};

TEST_P(Decide, SendsTheNavigationWhereItBelongs) {
  const OwnPages own{config::kPlatformOriginPatterns, config::kLocalScheme};
  const LinkCase& c = GetParam();
  EXPECT_EQ(decide_navigation({c.target, c.current, c.clicked}, own), c.action);
}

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

TEST(PlatformPage, MatchesTheOriginPatterns) {
  EXPECT_TRUE(is_platform_page(kLive, config::kPlatformOriginPatterns));
  EXPECT_TRUE(is_platform_page("https://quillomar.ai/", config::kPlatformOriginPatterns));
  EXPECT_FALSE(is_platform_page("https://app.quillomar.ai:8443/", config::kPlatformOriginPatterns));
  EXPECT_FALSE(is_platform_page(kOffline, config::kPlatformOriginPatterns));
  EXPECT_FALSE(is_platform_page("", config::kPlatformOriginPatterns));
}

}  // namespace
}  // namespace quillomar::navigation
