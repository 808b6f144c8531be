// SPDX-License-Identifier: MIT
// The tray icon, its menu and what clicks on them do. Everything here runs on the event-loop
// thread: the build inside the setup step, the handlers one event at a time afterwards.
#pragma once

#include <array>
#include <memory>
#include <string_view>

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

// Creates the five menu items (the check item `autostart` checked as autostart says), the menu
// and the tray icon with the configuration's default window icon, in that order. Stops at the
// first creation that fails and returns its error; what was made before is released.
shell::Status build_tray(const std::shared_ptr<shell::AppHandle>& app, bool autostart,
                         const connectivity::PageFlags& flags, const connectivity::PageSettings& settings);

// The menu handler: acts on the picked item's id, compared byte for byte; other ids do nothing.
// autostart_item is the check item, already flipped by the shell.
void on_menu_event(const std::shared_ptr<shell::AppHandle>& app, std::string_view id,
                   shell::MenuItem& autostart_item, const connectivity::PageFlags& flags,
                   const connectivity::PageSettings& settings);

// The tray click handler: the release of the left button hides a visible, focused main window and
// reveals it otherwise; one that also answered a notice's balloon always reveals it. Every other
// tray event is ignored.
void on_tray_event(shell::TrayIcon& tray, const shell::TrayEvent& event);

}  // namespace quillomar::tray
