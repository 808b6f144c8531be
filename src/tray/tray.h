// SPDX-License-Identifier: MIT
// The tray icon, its menu and what clicks on them do. Everything here runs on the event-loop
// thread: the build inside the setup step, the handlers one event at a time afterwards.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "base/serial_worker.h"
#include "connectivity/flags.h"
#include "connectivity/page_settings.h"
#include "shell/shell.h"

namespace quillomar::tray {

struct MenuEntry {
  std::string_view id;
  std::string_view text;
  shell::MenuItemOptions::Kind kind;
};

// The menu, in order: five items, no separator.
inline constexpr std::array<MenuEntry, 5> kMenuEntries = {{
    {"open", "Open Quillomar", shell::MenuItemOptions::Kind::Plain},
    {"autostart", "Auto-Start on Boot", shell::MenuItemOptions::Kind::Check},
    {"reload_live", "Connect to Live Platform (Online)", shell::MenuItemOptions::Kind::Plain},
    {"offline_mode", "Switch to Cached Offline Bundle", shell::MenuItemOptions::Kind::Plain},
    {"quit", "Quit Quillomar", shell::MenuItemOptions::Kind::Plain},
}};

// What the user is told when a pick of `autostart` could not be written, by the state the files
// kept (the check item is set back to it).
inline constexpr std::string_view kAutostartStillOnTitle = "Auto-Start on Boot is still on";
inline constexpr std::string_view kAutostartStillOffTitle = "Auto-Start on Boot is still off";
inline constexpr std::string_view kAutostartNotWrittenBody =
    "Quillomar could not write its login files, so this choice was not saved.";

// Creates the five menu items (the check item `autostart` checked as autostart says), the menu
// and the tray icon with the configuration's default window icon, in that order. Stops at the
// first creation that fails and returns its error; what was made before is released.
// login_files writes the launch-at-login files, off the event-loop thread.
shell::Status build_tray(const std::shared_ptr<shell::AppHandle>& app, bool autostart,
                         const connectivity::PageFlags& flags, const connectivity::PageSettings& settings,
                         std::shared_ptr<base::SerialWorker> login_files);

// The menu handler: acts on the picked item's id, compared byte for byte; other ids do nothing.
// autostart_item is the check item, already flipped by the shell. Its pick is written on
// login_files; when a write fails and the files, read again, do not hold the pick, the item is set
// back to what they hold and the user is told (on the event-loop thread, through app's post). `quit` waits for the writes given before it.
void on_menu_event(const std::shared_ptr<shell::AppHandle>& app, std::string_view id,
                   const std::shared_ptr<shell::MenuItem>& autostart_item, const connectivity::PageFlags& flags,
                   const connectivity::PageSettings& settings, base::SerialWorker& login_files);

// The tray click handler: the release of the left button hides a visible, focused main window and
// reveals it otherwise; one that also answered a notice's balloon always reveals it. Every other
// tray event is ignored.
void on_tray_event(shell::TrayIcon& tray, const shell::TrayEvent& event);

}  // namespace quillomar::tray
