// SPDX-License-Identifier: MIT
#include "connectivity/page_source.h"

#include <optional>

#include "base/threads.h"
#include "config/settings.h"
#include "config/url.h"
#include "connectivity/probe.h"
#include "shell/window_lifecycle.h"

namespace quillomar::connectivity {
namespace {

std::shared_ptr<shell::Window> main_window(shell::AppHandle& app) {
  return app.get_window(config::kMainWindowLabel);
}

// Navigates to address and then writes ShowingLive, whether or not the shell delivered the
// navigation; a new navigation also ends what a failed load of the live page meant. An address
// that does not parse navigates nothing and writes nothing.
void send_to(shell::Window& window, const std::string& address, const PageFlags& flags, bool live) {
  std::optional<config::Url> url = config::Url::parse(address);
  if (!url) return;
  flags.live_load_failed->store(false);
  (void)window.navigate(*url);
  flags.showing_live->store(live);
}

// The first choice: the window opens on a start page of its own, which is often the live page
// itself, already loading. Starting that load over would only delay the page, so a window that is
// already on its way to the address is left to it; the flag is written all the same.
void send_first(shell::Window& window, const std::string& address, const PageFlags& flags, bool live) {
  std::optional<config::Url> url = config::Url::parse(address);
  if (!url) return;
  if (shell::Result<bool> there = window.is_on_page(*url); there.ok() && there.value()) {
    flags.showing_live->store(live);
    return;
  }
  send_to(window, address, flags, live);
}

// The live page is what the window shows: it was sent there and that load has not failed.
bool live_page_shown(const PageFlags& flags) { return flags.showing_live->load() && !flags.live_load_failed->load(); }

// The end of a monitor cycle, on the event-loop thread.
void finish_reconnect(shell::AppHandle& app, const PageFlags& flags, const std::string& live_url) {
  if (flags.manual_offline->load() || live_page_shown(flags)) return;
  if (auto window = main_window(app)) send_to(*window, live_url, flags, true);
}

// The user chose to reload a live page that did not answer, on the event-loop thread: unless they
// chose the offline page meanwhile, it is loaded again in a new page process.
void reload_silent_live_page(shell::AppHandle& app, const PageFlags& flags, const std::string& live_url) {
  if (flags.manual_offline->load() || !flags.showing_live->load()) return;
  auto window = main_window(app);
  const std::optional<config::Url> url = config::Url::parse(live_url);
  if (!window || !url) return;
  flags.live_load_failed->store(false);
  (void)window->restart_page(*url);
  flags.showing_live->store(true);
}

struct FlagValues {
  bool manual_offline;
  bool showing_live;
  bool operator==(const FlagValues&) const = default;
};

FlagValues read(const PageFlags& flags) { return {flags.manual_offline->load(), flags.showing_live->load()}; }

// The end of the startup choice, on the event-loop thread. At start both flags are clear and only
// the tray's switches write them before this runs; each switch leaves one of them set, so flags
// that differ from those read when the probe began mean the user has chosen already.
void finish_initial_choice(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                           const PageSettings& settings, FlagValues before, bool reachable,
                           const StartMonitor& start_monitor) {
  if (read(flags) == before) {
    if (auto window = main_window(*app)) {
      send_first(*window, reachable ? settings.live_url : settings.offline_url, flags, reachable);
    }
  }
  start_monitor();
}

void monitor_cycles(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                    const PageSettings& settings, base::Clock& clock, std::stop_token stop) {
  // While the window shows the live page, or the user chose the offline bundle, nothing can
  // change by itself: the thread sleeps until a switch or a failed load wakes it, instead of
  // waking every interval to look.
  while (flags.wait_until_monitor_needed(stop)) {
    if (!flags.probe_requests->sleep_unless_asked(clock, settings.reconnect_interval, stop)) return;
    if (flags.manual_offline->load()) continue;
    if (live_page_shown(flags)) continue;
    if (!is_platform_reachable(settings.probe_address)) continue;
    // The flags are tested again on the event-loop thread, in the same step as the navigation:
    // a switch the user made during the probe has either run before it (and is respected) or
    // runs after it (and wins).
    app->post([app, flags, live_url = settings.live_url] { finish_reconnect(*app, flags, live_url); });
  }
}

}  // namespace

void choose_initial_page(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                         const PageSettings& settings, StartMonitor start_monitor) {
  if (!main_window(*app)) return;
  const FlagValues before = read(flags);
  base::spawn_detached([app, flags, settings, before, start_monitor = std::move(start_monitor)] {
    const bool reachable = is_platform_reachable(settings.probe_address);
    app->post([app, flags, settings, before, reachable, start_monitor] {
      finish_initial_choice(app, flags, settings, before, reachable, start_monitor);
    });
  });
}

void switch_to_live(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                    const PageSettings& settings) {
  flags.manual_offline->store(false);
  auto window = main_window(*app);
  if (!window) return;
  send_to(*window, settings.live_url, flags, true);
  shell::reveal_main_window(*window);
}

void switch_to_offline(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                       const PageSettings& settings) {
  flags.manual_offline->store(true);
  auto window = main_window(*app);
  if (!window) return;
  send_to(*window, settings.offline_url, flags, false);
  shell::reveal_main_window(*window);
}

ReconnectMonitor::ReconnectMonitor(std::shared_ptr<shell::AppHandle> app, PageFlags flags, PageSettings settings,
                                   base::Clock& clock)
    : thread_([app = std::move(app), flags = std::move(flags), settings = std::move(settings),
               &clock](std::stop_token stop) { monitor_cycles(app, flags, settings, clock, stop); }) {}

void on_network_return(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                       const PageSettings& settings) {
  if (flags.manual_offline->load()) return;
  if (!live_page_shown(flags)) {
    flags.probe_requests->request();
    return;
  }
  auto window = main_window(*app);
  if (!window) return;
  window->check_page_answers(settings.page_answer_deadline, [app, flags, live_url = settings.live_url](
                                                                 shell::Result<shell::PageAnswer> answer) {
    // A page that answers, loads, or waits in a dialog for the user keeps what the user typed; so
    // does one whose shell cannot ask it. Only a silent page is the user's question.
    if (!answer.ok() || answer.value() != shell::PageAnswer::Silent) return;
    auto window = main_window(*app);
    if (!window) return;
    window->ask_wait_or_reload([app, flags, live_url](bool reload) {
      if (reload) reload_silent_live_page(*app, flags, live_url);
    });
  });
}

void on_main_frame_load_failed(const PageFlags& flags, const PageSettings& settings, shell::Window& window,
                               const std::string& url) {
  if (window.label() != config::kMainWindowLabel) return;
  if (flags.manual_offline->load() || !flags.showing_live->load()) return;
  const std::optional<config::Url> failed = config::Url::parse(url);
  const std::optional<config::Url> live = config::Url::parse(settings.live_url);
  if (!failed || !live || !failed->same_origin(*live)) return;
  flags.live_load_failed->store(true);
}

}  // namespace quillomar::connectivity
