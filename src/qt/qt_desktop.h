// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWebEngineView>
#include <map>
#include <string>

#include "commands/core_commands.h"

namespace quillomar::shell::qt {

class QtApp;

// What the core commands read and do, on the application's Qt windows. Event-loop thread only.
class QtDesktop : public commands::Desktop {
 public:
  explicit QtDesktop(QtApp* app) : app_(app) {}

  std::vector<std::string> window_labels() override;
  std::optional<commands::WindowFacts> window(std::string_view label) override;
  std::vector<commands::MonitorFacts> monitors() override;
  Position cursor_position() override;
  std::vector<commands::WebviewFacts> webviews() override;
  bool toggle_maximized(std::string_view window_label) override;
  // Opens the developer tools of the web view in a window of their own, or closes them.
  bool toggle_devtools(std::string_view webview_label) override;
  // Closes every developer tools window; at exit, before the profile goes.
  void close_devtools();

 private:
  QtApp* app_;
  std::map<std::string, QPointer<QWebEngineView>> devtools_;
};

}  // namespace quillomar::shell::qt
