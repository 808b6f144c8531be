// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "connectivity/page_settings.h"
#include "shell/shell.h"
#include "single_instance/guard_check.h"
#include "window_key/window_key.h"

namespace quillomar::app {

// The addresses and intervals the program works with. The product uses the built-in values;
// tests pass loopback ones.
struct RunSettings {
  std::string guard_address;
  // The user's runtime folder, home of the per-user guard ("": none).
  std::string user_guard_folder;
  // The kernel's tables of TCP sockets and their owners, where the guard tells users apart.
  single_instance::SocketTables socket_tables;
  std::string probe_address;
  std::string live_url;
  std::string offline_url;
  std::chrono::milliseconds reconnect_interval;
  // --hidden: the main window starts hidden (minimized on a desktop without a tray).
  bool start_hidden = false;
  // The file that remembers the page's zoom level ("": none, every start at 100 %).
  std::string zoom_file;
  // Where the desktop-wide key that shows and hides the window comes from (nothing set: no key).
  window_key::KeySettings window_key;

  static RunSettings built_in();
  single_instance::GuardSettings guard_settings() const;
  // The part the page-source operations and the reconnect monitor use.
  connectivity::PageSettings page_settings() const;
};

// What the command line asks of a start.
struct LaunchOptions {
  bool start_hidden = false;
};

// Produces the desktop backend; called only by a copy that goes on starting.
using BackendLoader = std::function<std::unique_ptr<shell::Backend>()>;

// The whole start-up: guard check (a hidden start never wakes a running copy), shared flags, application assembly, context, event loop.
// On the normal path it does not return: the shell ends the process.
void run(const LaunchOptions& options = {});
void run(const RunSettings& settings, const BackendLoader& load_backend);

}  // namespace quillomar::app
