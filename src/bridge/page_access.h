// SPDX-License-Identifier: MIT
// The access rules of the page bridge: which page calls are served, by whom, and the texts with
// which the others are refused. Plain data in, a decision out; no state, any thread.
#pragma once

#include <string>
#include <string_view>

#include "config/context.h"
#include "config/url.h"

namespace quillomar::bridge {

enum class PageKind { Application, Remote };

// A page is the application's when its address lies on the shell's private scheme for the
// application's pages, or has the scheme, host and port of the application's base address (the
// live platform page); every other page, and an address that does not parse, is remote. The
// access table calls the application's pages "local". page_address is the address the shell knows
// for the calling page, never one that the page reports.
PageKind classify_page(const config::PageAddress& page_address, const config::Context& context);

// Whether command is addressed to one of the shell's command families: "family.command" where
// family is exactly one of the families in the context's page permissions.
bool is_core_family_command(const config::Context& context, std::string_view command);

std::string not_found_text(std::string_view command);    // "Command <name> not found"
std::string not_allowed_text(std::string_view command);  // "Command <name> not allowed by ACL"

struct AccessDecision {
  enum class Route {
    Program,  // hand the call to the program's command handler
    Shell,    // the shell serves it (a command of its core families)
    Refused,  // reject the call with refusal
  };
  Route route;
  std::string refusal;
};

// Applies the access rules to one call whose key was already found right, made by the page at
// page_address in the web view of the window labelled window_label:
// - a command of a core family is served when the command table holds it with an entry that
//   fits: the window label matches the entry's window pattern, and the entry is the local one
//   for a local page, or a remote one whose origin pattern matches the page's address;
// - any other command goes to the program from a local page without consulting the table, and
//   from a remote page only when the table allows it like any other command;
// - everything else is refused with the "not allowed by ACL" text.
AccessDecision check_access(const config::Context& context, const config::PageAddress& page_address,
                            std::string_view window_label, std::string_view command);

}  // namespace quillomar::bridge
