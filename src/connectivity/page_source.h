// SPDX-License-Identifier: MIT
// Which page source the main window shows: the live platform (LiveUrl) or the offline bundle
// (OfflineUrl). Two shared flags carry the state between the startup choice, the tray's switches
// and the reconnect monitor; every write to them is sequentially consistent. Nothing here ever
// sends the window to the offline bundle by itself: only the user's switch does that.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/clock.h"
#include "base/threads.h"
#include "connectivity/flags.h"
#include "connectivity/page_settings.h"
#include "shell/shell.h"

namespace quillomar::connectivity {

// Called on the event-loop thread, once the startup choice has been made, to start the reconnect
// monitor; its caller keeps the monitor it makes.
using StartMonitor = std::function<void()>;

// The startup choice, started on the event-loop thread (from the setup step). Without a main
// window it does nothing at all. Otherwise it runs the reachability probe on a worker thread and
// returns at once, so the window keeps answering while the probe waits. The answer is posted back
// to the event-loop thread, which sends the window to LiveUrl (and sets ShowingLive) or to
// OfflineUrl (and clears it), and then calls start_monitor. A thread that cannot be created is
// fatal. When the user switched page source in the tray while the probe ran, the switch stands:
// the answer navigates nothing and writes nothing, and only starts the monitor. An undelivered
// navigation still writes the flag; an address that does not parse navigates nothing and writes
// nothing. The window is not revealed. A window that already shows the chosen page, or is loading
// it without a failure, is not sent there again (its start page is often the live page); the flag
// is written.
void choose_initial_page(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                         const PageSettings& settings, StartMonitor start_monitor);

// The tray's "reload_live", on the event-loop thread: clears ManualOffline, sends the main window
// to LiveUrl without probing, sets ShowingLive and reveals the window. Without a main window only
// ManualOffline is written.
void switch_to_live(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                    const PageSettings& settings);

// The tray's "offline_mode", on the event-loop thread: sets ManualOffline, sends the main window
// to OfflineUrl, clears ShowingLive and reveals the window. Without a main window only
// ManualOffline is written.
void switch_to_offline(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                       const PageSettings& settings);

// The reconnect monitor, on a thread of its own that this object owns. While nothing can change by
// itself (the user chose the offline bundle, or the live page is shown) it blocks until a flag
// changes, without waking up to look. Then every cycle it sleeps the interval on clock, and probes
// the platform only while ManualOffline is clear and the live page is not shown: either
// ShowingLive is clear, or the live page's last load failed. After a successful probe it posts one
// step to the event-loop thread that tests the flags again and, if they still call for it, sends
// the main window to LiveUrl and sets ShowingLive. That step runs where the tray's switches run, so
// a switch made while the probe was under way is never undone. The monitor never reveals the
// window, never clears ShowingLive and never writes ManualOffline.
class ReconnectMonitor {
 public:
  // Starts the monitor's thread; a thread that cannot be created is fatal. clock must outlive the
  // monitor.
  ReconnectMonitor(std::shared_ptr<shell::AppHandle> app, PageFlags flags, PageSettings settings,
                   base::Clock& clock);
  // Stops the monitor and waits for its thread: at once from its wait on the flags or its sleep,
  // at the end of the probe (bounded by the probe's own limits) when one is under way. A step it
  // posted still runs.
  ~ReconnectMonitor() = default;

  ReconnectMonitor(ReconnectMonitor&&) noexcept = default;

 private:
  base::StoppableThread thread_;
};

// The desktop woke from sleep or its network came back, on the event-loop thread. With the
// user's offline choice standing nothing happens. When the window shows the offline page, or a
// live page whose load failed, the reconnect monitor probes at once instead of at the end of its
// sleep: only these are ever loaded again because the network came back. A live page is never
// reloaded by itself (what the user typed there would be lost): it is asked to answer a short
// script within PageAnswerDeadline, and one that answers, is loading, or shows a dialog of its own
// is left alone, as it is when the shell cannot ask. Only a page that stays silent makes the window
// ask the user to wait or reload; on "reload" (and unless the user has chosen the offline page
// meanwhile) the live page is loaded again in a new page process.
void on_network_return(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                       const PageSettings& settings);

// The shell's report that the main frame of window failed to load url with a network or server
// error, on the event-loop thread. A failed load of a page of the live platform's origin in the
// main window, while the window was last sent to the live platform and the user has not chosen
// the offline page, marks the live page as failed, so the monitor brings it back once the platform
// answers. Anything else is ignored. Never navigates: the window is not moved to the offline page.
void on_main_frame_load_failed(const PageFlags& flags, const PageSettings& settings, shell::Window& window,
                               const std::string& url);

}  // namespace quillomar::connectivity
