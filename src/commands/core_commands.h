// SPDX-License-Identifier: MIT
// The shell's own commands of the families app, window and webview, served from the application
// context and from what the desktop backend reports. The other six families are served by
// PageFamilies (commands/page_families.h); CoreCommands refuses their commands as not found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "commands/desktop.h"
#include "config/context.h"
#include "shell/shell.h"

namespace quillomar::shell {

// Where a call came from.
struct CallSource {
  std::string window_label;
  std::string webview_label;
  std::string document;  // the tag of the calling document, which the bridge script picks
};

// Serves the core commands. Event-loop thread only.
class CoreCommands {
 public:
  CoreCommands(const config::Context& context, Desktop& desktop) : context_(context), desktop_(desktop) {}

  // Answers one call of "family.command" that passed the access rules, through resolver.
  void serve(std::string_view command, const CallSource& source, std::string_view arguments_json,
             Resolver& resolver);

 private:
  std::optional<json::Value> serve_app(std::string_view name, const json::Value& args, std::string& error);
  std::optional<json::Value> serve_window(std::string_view name, const CallSource& source,
                                          const json::Value& args, std::string& error);
  std::optional<json::Value> serve_webview(std::string_view name, const CallSource& source,
                                           std::string& error);

  const config::Context& context_;
  Desktop& desktop_;
  // The next id app.add_listener hands out; ids are never handed out twice.
  double next_listener_id_ = 1;
};

}  // namespace quillomar::shell
