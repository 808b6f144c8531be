// SPDX-License-Identifier: MIT
// Which page source the main window shows: the live platform (LiveUrl) or the offline bundle
// (OfflineUrl). Two shared flags carry the state between the startup choice, the tray's switches
// and the reconnect monitor; every write to them is sequentially consistent. Nothing here ever
// sends the window to the offline bundle by itself: only the user's switch does that.
#pragma once

#include <memory>

#include "connectivity/flags.h"
#include "connectivity/page_settings.h"
#include "shell/shell.h"

namespace quillomar::connectivity {

// The startup choice, on the event-loop thread (from the setup step). Without a main window it
// does nothing at all. Otherwise it waits for the reachability probe, sends the window to LiveUrl
// (and sets ShowingLive) or to OfflineUrl (and clears it), and starts the reconnect monitor on a
// detached thread; a thread that cannot be created is fatal. An undelivered navigation still
// writes the flag; an address that does not parse navigates nothing and writes nothing. The
// window is not revealed. A window that already shows the chosen page, or is loading it without a
// failure, is not sent there again (its start page is often the live page); the flag is written.
void choose_initial_page(const std::shared_ptr<shell::AppHandle>& app, const PageFlags& flags,
                         const PageSettings& settings);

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

// The body of the reconnect monitor's thread; never returns. While a flag is set it blocks until
// both are clear; then every cycle it sleeps the interval, and only while both flags are still
// clear it probes the platform. After a successful probe it posts
// one step to the event-loop thread that tests both flags again and, if they are still clear,
// sends the main window to LiveUrl and sets ShowingLive. That step runs where the tray's switches
// run, so a switch made while the probe was under way is never undone. The monitor never reveals
// the window, never clears ShowingLive and never writes ManualOffline.
[[noreturn]] void reconnect_monitor(std::shared_ptr<shell::AppHandle> app, PageFlags flags, PageSettings settings);

}  // namespace quillomar::connectivity
