// SPDX-License-Identifier: MIT
// What pages may use beyond the page bridge: notifications, the clipboard, microphone, camera,
// screen capture and the rest of what a web view asks its embedder for. The caller's origin and
// the feature in, a decision out. The only state is the user's answers, kept in memory for the
// run: nothing is written to disk.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/context.h"
#include "config/url.h"

namespace quillomar::permissions {

enum class Feature {
  Notifications,
  Clipboard,  // reading and writing the clipboard from script
  Microphone,
  Camera,
  MicrophoneAndCamera,
  ScreenCapture,
  Geolocation,
  PointerLock,
};

enum class Decision { Grant, Deny, Ask };

// Whether the page or origin at address belongs to the platform or to the application: a local
// page by the page bridge's rules (the private scheme, the origin of the base address), or an
// address matching one of the grant's remote origin patterns. An address that does not parse
// belongs to neither. address is what the web view knows, never what a page says of itself.
bool is_application_or_platform_page(const config::PageAddress& address, const config::Context& context);

// The question put to the user, such as "app.quillomar.ai wants to use your microphone". The
// application's own pages are named by the product name. Nothing for a feature never asked about.
std::optional<std::string> question_text(const config::PageAddress& origin, Feature feature,
                                         const config::Context& context);

// Event-loop thread only (not synchronised).
class PermissionPolicy {
 public:
  // Keeps a reference: context outlives the policy.
  explicit PermissionPolicy(const config::Context& context) : context_(context) {}

  // Platform pages: notifications and the clipboard granted; microphone, camera, both, and
  // screen capture asked, unless the user already answered for this origin and feature in this
  // run; everything else denied. Every other origin: everything denied.
  Decision decide(const config::PageAddress& origin, Feature feature) const;

  // Keeps the user's answer for origin (by scheme, host and port) and feature until the process
  // ends. Ignored for anything decide() would not ask about.
  void remember(const config::PageAddress& origin, Feature feature, bool allowed);

 private:
  using Key = std::pair<std::string, Feature>;
  static std::optional<Key> key_of(const config::PageAddress& origin, Feature feature);

  const config::Context& context_;
  std::map<Key, bool> answers_;
};

}  // namespace quillomar::permissions
