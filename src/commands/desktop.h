// SPDX-License-Identifier: MIT
// What the command families need the desktop backend to report and do, in plain types: the
// windows, web views and monitors as they are, and the few window actions pages may ask for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/geometry.h"

namespace quillomar::commands {

struct MonitorFacts {
  std::string name;
  shell::Position position;
  shell::Size size;
  double scale_factor = 1.0;
};

struct WindowFacts {
  std::string title;
  double scale_factor = 1.0;
  shell::Position inner_position;  // the content area
  shell::Position outer_position;  // with the window manager's frame
  shell::Size inner_size;
  shell::Size outer_size;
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
  shell::Position position;  // within its window
  shell::Size size;
};

// What the desktop backend reports and does for the core commands. Called on the event-loop
// thread only.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual std::vector<std::string> window_labels() = 0;
  virtual std::optional<WindowFacts> window(std::string_view label) = 0;
  virtual std::vector<MonitorFacts> monitors() = 0;  // the primary monitor first
  virtual shell::Position cursor_position() = 0;
  virtual std::vector<WebviewFacts> webviews() = 0;
  // Both answer false when there is no such window or web view.
  virtual bool toggle_maximized(std::string_view window_label) = 0;
  virtual bool toggle_devtools(std::string_view webview_label) = 0;
};

}  // namespace quillomar::commands
