// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <iostream>

#include "app/command_handler.h"
#include "app/context_thread.h"
#include "app/owned_threads.h"
#include "app/setup.h"
#include "base/clock.h"
#include "base/fatal.h"
#include "base/startup_trace.h"
#include "base/xdg_folders.h"
#include "config/settings.h"
#include "connectivity/flags.h"
#include "connectivity/offline_choice_command.h"
#include "connectivity/page_source.h"
#include "shell/backend_loader.h"
#include "shell/window_lifecycle.h"
#include "single_instance/guard_check.h"
#include "zoom/page_zoom.h"
#include "zoom/zoom_file.h"

namespace quillomar::app {

RunSettings RunSettings::built_in() {
  const base::xdg::Environment env = base::xdg::Environment::of_process();
  return {std::string(config::kInstanceGuardAddress),
          base::xdg::runtime_dir(env).value_or(std::string()),
          single_instance::SocketTables{},
          std::string(config::kPlatformProbeAddress),
          std::string(config::kLiveUrl),
          std::string(config::kOfflineUrl),
          config::kReconnectInterval,
          false,
          zoom::zoom_file_path(env).value_or(std::string()),
          window_key::KeySettings::of_session()};
}

namespace {

// The page's zoom, read before the event loop starts (one small file) and saved off it.
std::shared_ptr<zoom::PageZoom> make_page_zoom(const std::string& file) {
  if (file.empty()) return std::make_shared<zoom::PageZoom>(zoom::kDefaultLevel, nullptr);
  auto writer = std::make_shared<zoom::ZoomFileWriter>(file);
  return std::make_shared<zoom::PageZoom>(zoom::read_zoom_level(file), [writer](int level) { writer->save(level); });
}

}  // namespace

single_instance::GuardSettings RunSettings::guard_settings() const {
  return {guard_address, user_guard_folder, socket_tables};
}

connectivity::PageSettings RunSettings::page_settings() const {
  return {live_url, offline_url, probe_address, reconnect_interval};
}

void run(const LaunchOptions& options) {
  RunSettings settings = RunSettings::built_in();
  settings.start_hidden = options.start_hidden;
  run(settings, shell::load_desktop_backend);
}

void run(const RunSettings& settings, const BackendLoader& load_backend) {
  base::trace_process_start();
  // A running copy of this user (the guard port's listener when it is this user's, else the holder
  // of the per-user guard) is handed this launch and this process ends here, before anything
  // exists. Otherwise the guard is claimed now, so a launch a moment later finds this copy.
  single_instance::ClaimedGuard guard = single_instance::guard_check(settings.guard_settings(), settings.start_hidden);
  base::trace_startup("guard check done");

  auto flags = connectivity::PageFlags::create();
  // The guard listener and the reconnect monitor live as long as the application: the setup
  // routine that holds them is kept by the shell until the process ends. The Qt shell ends it with
  // _Exit and never destroys them, so no join can hold up the exit; a shell that lets go of the
  // routine stops and joins them.
  auto threads = std::make_shared<OwnedThreads>(base::steady_clock());
  threads->claimed_guard = std::move(guard);

  auto page_zoom = make_page_zoom(settings.zoom_file);

  std::unique_ptr<shell::Backend> backend = load_backend();
  base::trace_startup("backend loaded");
  shell::Builder builder;
  builder
      .command_handler(connectivity::with_proxy_refusal_command(
          connectivity::with_offline_choice_command(make_command_handler(settings.probe_address), flags)))
      .window_event_handler(shell::on_window_event)
      .load_failure_handler([flags, page_settings = settings.page_settings()](shell::Window& window,
                                                                             const std::string& url) {
        connectivity::on_main_frame_load_failed(flags, page_settings, window, url);
      })
      .network_return_handler([flags, page_settings = settings.page_settings()](
                                  const std::shared_ptr<shell::AppHandle>& app) {
        connectivity::on_network_return(app, flags, page_settings);
      })
      .zoom_gesture_handler([page_zoom](shell::Window& window, const shell::ZoomGesture& gesture) {
        page_zoom->on_gesture(window, gesture);
      })
      .setup([settings, flags, threads, page_zoom, key = std::make_shared<std::unique_ptr<window_key::WindowKey>>()](
                 const std::shared_ptr<shell::AppHandle>& app) {
        // Before the first page source is chosen, so that page already opens at the level.
        if (auto window = app->get_window(config::kMainWindowLabel)) page_zoom->apply(*window);
        shell::Status status = setup_step(app, settings, flags, threads);
        // Kept by this routine, which the shell keeps while the application runs.
        if (status) *key = std::make_unique<window_key::WindowKey>(app, window_key::desktop_ways(settings.window_key), std::cerr);
        return status;
      })
      .settled([threads](const std::shared_ptr<shell::AppHandle>&) { settled_step(*threads->login_files); });

  config::Context context = build_context_on_thread();
  base::trace_startup("context built");
  if (settings.start_hidden) shell::start_main_window_hidden(context);

  if (shell::Status status = backend->run(std::move(builder), std::move(context)); !status) {
    base::fatal("error while running Quillomar desktop application: " + status.error().description);
  }
}

}  // namespace quillomar::app
