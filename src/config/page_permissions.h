// SPDX-License-Identifier: MIT
// What pages may call: the program's one grant, and the command table resolved from it once,
// when the application context is built. Nothing here changes while the application runs.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/command_list.h"
#include "config/url_pattern.h"

namespace quillomar::config {

// The program grants its pages one set of permissions under these conditions.
struct Grant {
  std::vector<std::string> window_patterns;   // labels of windows whose pages it covers
  std::vector<std::string> webview_patterns;  // none: every web view of those windows
  bool local_pages = false;                   // the application's own pages
  std::vector<UrlPattern> remote_origins;     // remote pages whose address matches one of these
  std::vector<std::string> permissions;       // family default sets, "core:window:default"
  // The grant denies nothing and carries no scopes, neither per command nor global.
};

// One context in which a command may be called: pages of windows matching window_pattern,
// either local pages (remote is empty) or remote pages whose address matches remote.
struct AccessEntry {
  std::string window_pattern;
  std::vector<std::string> webview_patterns;
  std::optional<UrlPattern> remote;

  bool is_local() const { return !remote.has_value(); }
};

// Key: "family.command"; value: the entries under which it may be called, local first, then one
// per remote origin in the grant's order.
using CommandTable = std::map<std::string, std::vector<AccessEntry>, std::less<>>;

struct PagePermissions {
  Grant grant;
  CommandTable commands;
  // The shell's command families. Every "family.command" of one of them is the shell's to answer
  // or refuse, whether the table holds it or not; it never reaches the program.
  std::set<std::string, std::less<>> families;
};

// The grant of the built-in configuration: window "main", local pages, the platform's two origin
// patterns, the default set of every family in commands, in the order of the family names.
base::Result<Grant> built_in_grant(CommandList commands);
// The same from the given patterns; an Error names the pattern that does not parse.
base::Result<Grant> make_grant(std::string_view window_pattern,
                                std::span<const std::string_view> origin_patterns, CommandList commands);

// Resolves the grant against the shell's commands into the command table; an Error names a
// permission that is not the default set of one of their families.
base::Result<PagePermissions> resolve_page_permissions(Grant grant, CommandList commands);

// The built-in grant, resolved.
base::Result<PagePermissions> build_page_permissions(CommandList commands);

}  // namespace quillomar::config
