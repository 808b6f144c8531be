// SPDX-License-Identifier: MIT
#include "connectivity/page_source.h"

#include <atomic>
#include <optional>
#include <thread>

#include "base/fatal.h"
#include "shell/window_lifecycle.h"
#include "config/settings.h"
#include "config/url.h"
#include "connectivity/probe.h"

namespace quillomar::connectivity {
namespace {

std::shared_ptr<shell::Window> main_window(shell::AppHandle& app) {
  return app.get_window(config::kMainWindowLabel);
}

// Navigates to address and then writes ShowingLive, whether or not the shell delivered the
// navigation. An address that does not parse navigates nothing and writes nothing.
void send_to(shell::Window& window, const std::string& address, std::atomic<bool>& showing_live, bool live) {
  std::optional<config::Url> url = config::Url::parse(address);
  if (!url) return;
  (void)window.navigate(*url);
  showing_live.store(live, std::memory_order_seq_cst);
}

// The end of a monitor cycle, on the event-loop thread.
void finish_reconnect(shell::AppHandle& app, const PageFlags& flags, const std::string& live_url) {
  if (flags.manual_offline->load() || flags.showing_live->load()) return;
  if (auto window = main_window(app)) send_to(*window, live_url, *flags.showing_live, true);
}

}  // namespace

void choose_initial_page(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                         const PageSettings& settings) {
  auto window = main_window(*app);
  if (!window) return;
  if (is_platform_reachable(settings.probe_address)) {
    send_to(*window, settings.live_url, *flags.showing_live, true);
  } else {
    send_to(*window, settings.offline_url, *flags.showing_live, false);
  }
  base::spawn_detached([app, flags, settings] { reconnect_monitor(app, flags, settings); });
}

void switch_to_live(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                    const PageSettings& settings) {
  flags.manual_offline->store(false, std::memory_order_seq_cst);
  auto window = main_window(*app);
  if (!window) return;
  send_to(*window, settings.live_url, *flags.showing_live, true);
  shell::reveal_main_window(*window);
}

void switch_to_offline(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                       const PageSettings& settings) {
  flags.manual_offline->store(true, std::memory_order_seq_cst);
  auto window = main_window(*app);
  if (!window) return;
  send_to(*window, settings.offline_url, *flags.showing_live, false);
  shell::reveal_main_window(*window);
}

void reconnect_monitor(std::shared_ptr<shell::AppHandle> app, PageFlags flags, PageSettings settings) {
  for (;;) {
    std::this_thread::sleep_for(settings.reconnect_interval);
    if (flags.manual_offline->load()) continue;
    if (flags.showing_live->load()) continue;
    if (!is_platform_reachable(settings.probe_address)) continue;
    // The flags are tested again on the event-loop thread, in the same step as the navigation:
    // a switch the user made during the probe has either run before it (and is respected) or
    // runs after it (and wins).
    app->post([app, flags, live_url = settings.live_url] { finish_reconnect(*app, flags, live_url); });
  }
}

}  // namespace quillomar::connectivity
