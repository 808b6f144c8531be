// SPDX-License-Identifier: MIT
// The shell's own commands of the families app, window and webview, served from the application
// context and from what the desktop backend reports. The other six families are served by
// PageFamilies (commands/page_families.h); CoreCommands refuses their commands as not found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/context.h"
#include "base/json.h"
#include "shell/shell.h"

namespace quillomar::shell {

// Positions and sizes in logical pixels, on the desktop's coordinates.
struct Position {
  int x = 0;
  int y = 0;
};
struct Size {
  int width = 0;
  int height = 0;
};

struct MonitorFacts {
  std::string name;
  Position position;
  Size size;
  double scale_factor = 1.0;
};

struct WindowFacts {
  std::string title;
  double scale_factor = 1.0;
  Position inner_position;  // the content area
  Position outer_position;  // with the window manager's frame
  Size inner_size;
  Size outer_size;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = false;
  bool enabled = true;
  bool always_on_top = false;
  bool on_all_workspaces = false;
  bool content_protected = false;
  std::optional<std::string> theme;  // "light" or "dark"; nothing when the system says nothing
};

struct WebviewFacts {
  std::string label;
  std::string window_label;
  Position position;  // within its window
  Size size;
};

// What the desktop backend reports and does for the core commands. Called on the event-loop
// thread only.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual std::vector<std::string> window_labels() = 0;
  virtual std::optional<WindowFacts> window(std::string_view label) = 0;
  virtual std::vector<MonitorFacts> monitors() = 0;  // the primary monitor first
  virtual Position cursor_position() = 0;
  virtual std::vector<WebviewFacts> webviews() = 0;
  // Both answer false when there is no such window or web view.
  virtual bool toggle_maximized(std::string_view window_label) = 0;
  virtual bool toggle_devtools(std::string_view webview_label) = 0;
};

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
