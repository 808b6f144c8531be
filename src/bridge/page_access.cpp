// SPDX-License-Identifier: MIT
#include "bridge/page_access.h"

#include <algorithm>
#include <optional>


namespace quillomar::bridge {
namespace {

// Decides whether a page's call is served and by whom. The page address is parsed and classified
// as application or remote, and the part of the command before its first dot picks the rule to
// apply. Where the rule needs the command table, one entry must fit the window label, the page
// kind and, for remote pages, the address. The decision carries a route and, for a refusal alone,
// the text to answer with.
bool entry_fits(const config::AccessEntry& entry, PageKind kind, const std::optional<config::Url>& page,
                std::string_view window_label) {
  if (!config::glob_matches(entry.window_pattern, window_label)) return false;
  if (entry.is_local()) return kind == PageKind::Application;
  // The test of page must precede the dereference: an address that did not parse is classified as
  // remote too, and then fits no entry.
  return kind == PageKind::Remote && page && entry.remote->matches(*page);
}

bool table_allows(const config::Context& context, std::string_view command, PageKind kind,
                  const std::optional<config::Url>& page, std::string_view window_label) {
  const auto& table = context.page_permissions.commands;
  auto found = table.find(command);
  if (found == table.end()) return false;
  // Entries are alternatives, so one that fits is enough; an empty list allows nobody.
  return std::any_of(found->second.begin(), found->second.end(), [&](const config::AccessEntry& entry) {
    return entry_fits(entry, kind, page, window_label);
  });
}

PageKind classify(const std::optional<config::Url>& page, const config::Context& context) {
  // This stays ahead of the dereferences below and gives an unparsed address the kind that needs a
  // table entry for every command.
  if (!page) return PageKind::Remote;
  if (page->scheme == context.local_scheme) return PageKind::Application;
  if (page->same_origin(context.base_url)) return PageKind::Application;
  return PageKind::Remote;
}

}  // namespace

PageKind classify_page(const config::PageAddress& page_address, const config::Context& context) {
  return classify(page_address.url(), context);
}

bool is_core_family_command(const config::Context& context, std::string_view command) {
  auto dot = command.find('.');
  // The whole family must match: "window.a.b" is looked up as "window", while a bare "window" has
  // no dot and counts as a command of the program.
  return dot != std::string_view::npos && context.page_permissions.families.contains(command.substr(0, dot));
}

std::string not_found_text(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

AccessDecision check_access(const config::Context& context, const config::PageAddress& page_address,
                            std::string_view window_label, std::string_view command) {
  const auto page = page_address.url();
  const PageKind kind = classify(page, context);
  using Route = AccessDecision::Route;
  // Tested before the page kind, so that application pages need a table entry for these families
  // too. An unlisted name such as "window.close" ends here and never falls through to the
  // program's handler.
  if (is_core_family_command(context, command)) {
    if (table_allows(context, command, kind, page, window_label)) return {Route::Shell, {}};
    return {Route::Refused, not_allowed_text(command)};
  }
  // The program declares no permission for its own commands: local pages reach its handler
  // directly, remote ones only through the table, which holds none of them.
  if (kind == PageKind::Application || table_allows(context, command, kind, page, window_label)) {
    return {Route::Program, {}};
  }
  return {Route::Refused, not_allowed_text(command)};
}

}  // namespace quillomar::bridge
