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
#include "commands/command_registry.h"
#include "commands/desktop.h"
#include "config/context.h"
#include "shell/shell.h"

namespace quillomar::commands {

// Where a call came from.
struct CallSource {
  std::string window_label;
  std::string webview_label;
  std::string document;  // the tag of the calling document, which the bridge script picks
};

// One call as a handler of CoreCommands sees it.
struct CoreCall {
  std::string_view command;  // "family.name"
  const CallSource& source;
  const json::Value& args;
  std::string& error;  // the reason, when the handler answers nothing
};

// Serves the core commands. Event-loop thread only.
class CoreCommands {
 public:
  CoreCommands(const config::Context& context, Desktop& desktop) : context_(context), desktop_(desktop) {}

  // Answers one call of "family.command" that passed the access rules, through resolver.
  void serve(std::string_view command, const CallSource& source, std::string_view arguments_json,
             shell::Resolver& resolver);

 private:
  friend std::span<const RegisteredCommand> command_registry();
  using Answer = std::optional<json::Value>;

  Answer app_name(const CoreCall& call);
  Answer app_version(const CoreCall& call);
  Answer app_identifier(const CoreCall& call);
  Answer app_packaging_kind(const CoreCall& call);
  Answer app_shell_version(const CoreCall& call);
  Answer app_add_listener(const CoreCall& call);
  Answer app_remove_listener(const CoreCall& call);
  Answer app_remove_all_listeners(const CoreCall& call);
  // Whether the call names a notification that app listeners may name; records the reason when not.
  bool has_notification_name(const CoreCall& call);

  Answer window_list(const CoreCall& call);
  Answer window_available_monitors(const CoreCall& call);
  Answer window_primary_monitor(const CoreCall& call);
  Answer window_monitor_from_point(const CoreCall& call);
  Answer window_current_monitor(const CoreCall& call);
  Answer window_cursor_position(const CoreCall& call);
  Answer window_toggle_maximize(const CoreCall& call);
  // One of the calling window's facts, as JSON.
  template <auto Fact>
  Answer window_fact(const CoreCall& call) {
    auto facts = calling_window(call);
    if (!facts) return std::nullopt;
    return fact_value((*facts).*Fact);
  }
  std::optional<WindowFacts> calling_window(const CoreCall& call);
  static json::Value fact_value(bool fact);
  static json::Value fact_value(double fact);
  static json::Value fact_value(const std::string& fact);
  static json::Value fact_value(const std::optional<std::string>& fact);
  static json::Value fact_value(shell::Position fact);
  static json::Value fact_value(shell::Size fact);

  Answer webview_list(const CoreCall& call);
  Answer webview_position(const CoreCall& call);
  Answer webview_size(const CoreCall& call);
  Answer webview_toggle_devtools(const CoreCall& call);
  std::optional<WebviewFacts> calling_webview(const CoreCall& call);

  const config::Context& context_;
  Desktop& desktop_;
  // The next id app.add_listener hands out; ids are never handed out twice.
  double next_listener_id_ = 1;
};

}  // namespace quillomar::commands
