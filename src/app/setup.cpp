// SPDX-License-Identifier: MIT
#include "app/setup.h"

#include "base/startup_trace.h"
#include "connectivity/page_source.h"
#include "login_agent/launch_agent.h"
#include "single_instance/guard_listener.h"
#include "tray/tray.h"

namespace quillomar::app {

shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags) {
  // Login agent file: read the launch-at-login answer and write it back at once, so the file
  // names the copy that started last.
  const bool autostart = login_agent::is_autostart_enabled();
  login_agent::set_autostart_enabled(autostart);
  base::trace_startup("setup: login agent file written");

  // Guard listener: from here on a later launch wakes this copy.
  single_instance::start_guard_listener(app, settings.guard_address);
  base::trace_startup("setup: guard listener started");

  // Tray menu and tray icon; the check item `autostart` starts in the answer. A tray that cannot
  // be made fails the step.
  if (shell::Status tray = tray::build_tray(app, autostart, flags, settings.page_settings()); !tray) return tray;
  base::trace_startup("setup: tray built");

  // First page source and the reconnect monitor.
  connectivity::choose_initial_page(app, flags, settings.page_settings());
  base::trace_startup("setup: first page chosen");

  return {};
}

}  // namespace quillomar::app
