// SPDX-License-Identifier: MIT
#include "app/setup.h"

#include "base/startup_trace.h"
#include "shell/window_lifecycle.h"

#include "connectivity/engine_probe.h"
#include "connectivity/page_source.h"
#include "login_agent/launch_at_login.h"
#include "single_instance/guard_listener.h"
#include "tray/tray.h"

namespace quillomar::app {

shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags, const std::shared_ptr<OwnedThreads>& threads) {
  // The launch-at-login answer, for the tray's check item; the settled step writes it back.
  const bool autostart = login_agent::read_launch_at_login();
  base::trace_startup("setup: launch at login read");

  // Guard listener: serves the guard claimed at start; from here on a later launch wakes this copy
  // (one made since start-up waited in the listen queue and is served now).
  threads->guard_listener.emplace(app, std::move(threads->claimed_guard), settings.socket_tables, threads->clock);
  base::trace_startup("setup: guard listener started");

  // Tray menu and tray icon; the check item `autostart` starts in the answer. A tray that cannot
  // be made fails the step.
  if (shell::Status tray = tray::build_tray(app, autostart, flags, settings.page_settings(), threads->login_files);
      !tray) {
    return tray;
  }
  base::trace_startup("setup: tray built");

  // A hidden start leaves the window where the user can find it: in the tray, or minimized when
  // the desktop has no tray.
  if (settings.start_hidden) shell::settle_hidden_start(*app);

  // Behind a proxy auto-configuration every probe from now on asks the engine, which runs the script.
  connectivity::use_engine_for_auto_config(connectivity::engine_probe(app, settings.page_settings().live_url));

  // First page source and the reconnect monitor.
  connectivity::choose_initial_page(app, flags, settings.page_settings(),
                                    [app, flags, page_settings = settings.page_settings(), threads] {
                                      threads->reconnect_monitor.emplace(app, flags, page_settings, threads->clock);
                                    });
  base::trace_startup("setup: first page chosen");

  return {};
}

void settled_step(base::SerialWorker& login_files) {
  // Read on the worker too, after the tray's writes given before: a choice made meanwhile stands.
  login_files.run([files = login_agent::LoginFiles::of_process()] {
    (void)login_agent::write_launch_at_login(files, login_agent::read_launch_at_login(files));
    base::trace_startup("settled: login agent file written");
  });
}

}  // namespace quillomar::app
