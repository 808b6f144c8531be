// SPDX-License-Identifier: MIT
// What a desktop backend reports to the core commands, as plain data a test sets.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "commands/core_commands.h"

namespace quillomar::testing {

// Answers a desktop's queries straight from public fields, so a test sets up or changes the scene
// by assigning to them between calls. The two toggles also write to requests, which lets a test
// check what was asked for as well as what came of it. Nothing here takes a lock.
class FakeDesktop : public commands::Desktop {
 public:
  // The transparent comparator std::less<> lets find take the string_view labels of the overrides
  // without building a std::string.
  std::map<std::string, commands::WindowFacts, std::less<>> windows;
  std::vector<commands::MonitorFacts> screens;
  shell::Position cursor;
  std::vector<commands::WebviewFacts> views;
  std::vector<std::string> requests;  // "toggle_maximized main", "toggle_devtools main"

  // One window "main" with its web view on one 1920 x 1080 monitor.
  static FakeDesktop with_main_window() {
    FakeDesktop d;
    commands::WindowFacts main;
    main.title = "Quillomar";
    main.inner_position = {320, 150};
    main.outer_position = {319, 120};
    main.inner_size = {1280, 840};
    main.outer_size = {1282, 871};
    main.visible = main.focused = true;
    main.theme = "light";
    d.windows["main"] = main;
    // The second screen starts at x = 1920, where the first one ends, and has scale 2.0, so
    // lookups by position and scale have two differing cases.
    d.screens = {{"Screen 0", {0, 0}, {1920, 1080}, 1.0}, {"Screen 1", {1920, 0}, {1280, 1024}, 2.0}};
    d.cursor = {100, 200};
    d.views = {{"main", "main", {0, 0}, {1280, 840}}};
    return d;
  }

  std::vector<std::string> window_labels() override {
    std::vector<std::string> labels;
    for (const auto& [label, facts] : windows) labels.push_back(label);
    return labels;
  }
  std::optional<commands::WindowFacts> window(std::string_view label) override {
    auto it = windows.find(label);
    if (it == windows.end()) return std::nullopt;
    return it->second;
  }
  std::vector<commands::MonitorFacts> monitors() override { return screens; }
  shell::Position cursor_position() override { return cursor; }
  std::vector<commands::WebviewFacts> webviews() override { return views; }
  bool toggle_maximized(std::string_view label) override {
    // Logged before the lookup, so a request for an unknown label shows up in requests although
    // the answer is false.
    requests.push_back("toggle_maximized " + std::string(label));
    auto it = windows.find(label);
    if (it == windows.end()) return false;
    it->second.maximized = !it->second.maximized;
    return true;
  }
  bool toggle_devtools(std::string_view label) override {
    requests.push_back("toggle_devtools " + std::string(label));
    // Only the label decides the answer; no open or closed state is kept.
    return windows.find(label) != windows.end();
  }
};

}  // namespace quillomar::testing
