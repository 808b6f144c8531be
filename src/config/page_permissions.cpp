// SPDX-License-Identifier: MIT
#include "config/page_permissions.h"

#include "config/settings.h"

namespace quillomar::config {
namespace {

// Derives the page permissions from the command list in two steps. make_grant names the window,
// the local pages, the remote origins and one default set per command family;
// resolve_page_permissions then turns that grant into a table from "family.command" to the places
// that may call it. build_page_permissions passes the same list to both steps, so each permission
// it grants matches at least one command.
std::set<std::string, std::less<>> families_of(CommandList commands) {
  std::set<std::string, std::less<>> families;
  for (const CommandName& command : commands) families.emplace(command.family);
  return families;
}

}  // namespace

base::Result<Grant> make_grant(std::string_view window_pattern,
                                std::span<const std::string_view> origin_patterns, CommandList commands) {
  if (window_pattern.empty()) return base::Error{"empty window pattern"};
  Grant grant;
  grant.window_patterns.emplace_back(window_pattern);
  grant.local_pages = true;
  for (std::string_view text : origin_patterns) {
    auto pattern = UrlPattern::parse(text);
    if (!pattern) return base::Error{"origin pattern " + std::string(text) + " does not parse"};
    grant.remote_origins.push_back(std::move(*pattern));
  }
  // The families come from a set, so a family with many commands adds its permission just once, in
  // sorted order.
  for (const std::string& family : families_of(commands)) grant.permissions.push_back(default_set_of(family));
  return grant;
}

base::Result<Grant> built_in_grant(CommandList commands) {
  return make_grant(kMainWindowLabel, kPlatformOriginPatterns, commands);
}

base::Result<PagePermissions> resolve_page_permissions(Grant grant, CommandList commands) {
  std::vector<AccessEntry> entries;
  for (const std::string& window : grant.window_patterns) {
    // An entry without an origin stands for the local pages. One window with local pages and two
    // remote origins gives three entries, and each granted command gets a copy of them all.
    if (grant.local_pages) entries.push_back({window, grant.webview_patterns, std::nullopt});
    for (const UrlPattern& origin : grant.remote_origins) {
      entries.push_back({window, grant.webview_patterns, origin});
    }
  }

  PagePermissions resolved;
  resolved.families = families_of(commands);
  for (const std::string& permission : grant.permissions) {
    bool known = false;
    for (const CommandName& command : commands) {
      if (default_set_of(command.family) != permission) continue;
      resolved.commands[std::string(command.family) + "." + std::string(command.name)] = entries;
      known = true;
    }
    // Reached when no command belongs to the permission's family, for example when the grant was
    // made from a different list.
    if (!known) return base::Error{"unknown permission " + permission};
  }
  // The grant is moved only now because the loops above still read from it.
  resolved.grant = std::move(grant);
  return resolved;
}

base::Result<PagePermissions> build_page_permissions(CommandList commands) {
  auto grant = built_in_grant(commands);
  if (!grant) return grant.error();
  return resolve_page_permissions(std::move(grant.value()), commands);
}

}  // namespace quillomar::config
