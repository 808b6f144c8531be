// SPDX-License-Identifier: MIT
#include "permissions/permission_policy.h"

#include <algorithm>

#include "bridge/page_access.h"

namespace quillomar::permissions {
namespace {

// Turns an origin and a feature into grant, deny or ask. decide() turns away foreign origins
// first, then settles the features that need no question, and only then looks for a remembered
// answer under the key from key_of(). remember() repeats the origin and feature tests before
// storing, so the map holds no answer for a request that decide() would never ask about.
// question_text() only words the prompt and does not check whether the origin is allowed.
bool is_asked(Feature feature) {
  switch (feature) {
    case Feature::Microphone:
    case Feature::Camera:
    case Feature::MicrophoneAndCamera:
    case Feature::ScreenCapture:
      return true;
    default:
      return false;
  }
}

// Must cover the same features as is_asked(): one added only there would give a question that is
// just the page's name.
std::string_view request_words(Feature feature) {
  switch (feature) {
    case Feature::Microphone:
      return " wants to use your microphone";
    case Feature::Camera:
      return " wants to use your camera";
    case Feature::MicrophoneAndCamera:
      return " wants to use your microphone and camera";
    case Feature::ScreenCapture:
      return " wants to share your screen";
    default:
      return {};
  }
}

// The host, with the port when it is not the scheme's default one.
std::string shown_name(const config::Url& url) {
  // With the port cleared, effective_port() gives the scheme's default to compare with: https on
  // port 8443 shows ":8443", on port 443 just the host.
  config::Url without_port = url;
  without_port.port.reset();
  std::string name = url.host;
  if (url.port && url.port != without_port.effective_port()) name += ":" + std::to_string(*url.port);
  return name;
}

}  // namespace

bool is_application_or_platform_page(const config::PageAddress& address, const config::Context& context) {
  const auto url = address.url();
  if (!url) return false;
  if (bridge::classify_page(address, context) == bridge::PageKind::Application) return true;
  const auto& origins = context.page_permissions.grant.remote_origins;
  return std::any_of(origins.begin(), origins.end(),
                     [&](const config::UrlPattern& pattern) { return pattern.matches(*url); });
}

std::optional<std::string> question_text(const config::PageAddress& origin, Feature feature,
                                         const config::Context& context) {
  if (!is_asked(feature)) return std::nullopt;
  const auto url = origin.url();
  std::string who;
  if (url && url->scheme == context.local_scheme) {
    who = context.product_name;
  } else if (url && !url->host.empty()) {
    who = shown_name(*url);
  } else {
    // Without a parsed host there is nothing shorter to show, so the address text stands in.
    who = origin.text;
  }
  return who + std::string(request_words(feature));
}

Decision PermissionPolicy::decide(const config::PageAddress& origin, Feature feature) const {
  // Comes before the grants and the remembered answers, so a foreign page can reach neither.
  if (!is_application_or_platform_page(origin, context_)) return Decision::Deny;
  if (feature == Feature::Notifications || feature == Feature::Clipboard) return Decision::Grant;
  if (!is_asked(feature)) return Decision::Deny;
  if (auto key = key_of(origin, feature)) {
    if (auto found = answers_.find(*key); found != answers_.end()) {
      return found->second ? Decision::Grant : Decision::Deny;
    }
  }
  return Decision::Ask;
}

void PermissionPolicy::remember(const config::PageAddress& origin, Feature feature, bool allowed) {
  if (!is_asked(feature) || !is_application_or_platform_page(origin, context_)) return;
  // A later answer for the same key replaces the earlier one.
  if (auto key = key_of(origin, feature)) answers_[*key] = allowed;
}

std::optional<PermissionPolicy::Key> PermissionPolicy::key_of(const config::PageAddress& origin, Feature feature) {
  const auto url = origin.url();
  if (!url) return std::nullopt;
  // An origin is its scheme, host and port: a path or an explicit default port changes nothing.
  std::string name = url->scheme + "://" + url->host;
  if (auto port = url->effective_port()) name += ":" + std::to_string(*port);
  // The feature is part of the key, so an answer for Microphone does not settle
  // MicrophoneAndCamera.
  return Key{std::move(name), feature};
}

}  // namespace quillomar::permissions
