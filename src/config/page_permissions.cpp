// SPDX-License-Identifier: MIT
#include "config/page_permissions.h"

#include <algorithm>

#include "config/command_families.h"
#include "config/settings.h"

namespace quillomar::config {

base::Result<Grant> make_grant(std::string_view window_pattern,
                                std::span<const std::string_view> origin_patterns) {
  if (window_pattern.empty()) return base::Error{"empty window pattern"};
  Grant grant;
  grant.window_patterns.emplace_back(window_pattern);
  grant.local_pages = true;
  for (std::string_view text : origin_patterns) {
    auto pattern = UrlPattern::parse(text);
    if (!pattern) return base::Error{"origin pattern " + std::string(text) + " does not parse"};
    grant.remote_origins.push_back(std::move(*pattern));
  }
  for (const CommandFamily& family : core_command_families()) {
    grant.permissions.emplace_back(family.default_set);
  }
  return grant;
}

base::Result<Grant> built_in_grant() {
  return make_grant(kMainWindowLabel, kPlatformOriginPatterns);
}

base::Result<PagePermissions> resolve_page_permissions(Grant grant) {
  std::vector<AccessEntry> entries;
  for (const std::string& window : grant.window_patterns) {
    if (grant.local_pages) entries.push_back({window, grant.webview_patterns, std::nullopt});
    for (const UrlPattern& origin : grant.remote_origins) {
      entries.push_back({window, grant.webview_patterns, origin});
    }
  }

  PagePermissions resolved;
  auto families = core_command_families();
  for (const std::string& permission : grant.permissions) {
    auto family = std::find_if(families.begin(), families.end(),
                               [&](const CommandFamily& f) { return f.default_set == permission; });
    if (family == families.end()) return base::Error{"unknown permission " + permission};
    for (std::string_view command : family->commands) {
      std::string name = std::string(family->name) + "." + std::string(command);
      resolved.commands[std::move(name)] = entries;
    }
  }
  resolved.grant = std::move(grant);
  return resolved;
}

base::Result<PagePermissions> build_page_permissions() {
  auto grant = built_in_grant();
  if (!grant) return grant.error();
  return resolve_page_permissions(std::move(grant.value()));
}

}  // namespace quillomar::config
