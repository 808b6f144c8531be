// SPDX-License-Identifier: MIT
// The desktop-wide key that shows and focuses the main window from anywhere, or hides it when it
// already has the focus (shell::toggle_main_window, as a tray click does). It comes from the first
// way that exists on this desktop: the global-shortcuts portal, where the user confirms or changes
// the key in the desktop's own dialog; else, on X11, Ctrl+Alt+Q grabbed from the X server. When a
// way that exists says no (the dialog cancelled, the key held by another program) the key stays
// off, with one line on standard error saying so.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/global_shortcut.h"
#include "shell/shell.h"

namespace quillomar::window_key {

// What the portal's dialog shows, and the key offered there and grabbed on X11.
inline constexpr char kShortcutId[] = "toggle-window";
inline constexpr char kShortcutDescription[] = "Show or hide the Quillomar window";
inline constexpr char kPortalTrigger[] = "CTRL+ALT+q";
inline constexpr platform::X11KeyChord kX11Chord{0x71 /* q */, 4 | 8 /* Control, Mod1 */, "Ctrl+Alt+Q"};

// One way to the key: starts asking for it with these handlers; the handle keeps it.
using ShortcutWay = std::function<std::unique_ptr<platform::GlobalShortcut>(platform::ShortcutHandlers)>;

// Where the ways are found: the product passes the session's values, tests loopback ones.
// Nothing set: no way at all, and no key.
struct KeySettings {
  // The portal's bus: "" the session bus of this login, else a bus address; nothing: no portal.
  std::optional<std::string> portal_bus{};
  std::string app_id{};
  std::chrono::milliseconds portal_timeout{0};
  // The X display to grab the key on: set on an X11 session only (not under Wayland, where an
  // X server serves only the programs that run on it); "": no grab.
  std::string x11_display{};

  // This login's: the session bus, and $DISPLAY unless the session is a Wayland one.
  static KeySettings of_session();
};

// The ways of a desktop with these settings: the portal, then the X11 grab.
std::vector<ShortcutWay> desktop_ways(const KeySettings& settings);

// Event-loop thread only (the ways' handlers run there). Keeps the key while it lives.
class WindowKey {
 public:
  // Starts with the first of ways; err gets the line of a refusal and must outlive this.
  WindowKey(std::shared_ptr<shell::AppHandle> app, std::vector<ShortcutWay> ways, std::ostream& err);
  WindowKey(const WindowKey&) = delete;
  WindowKey& operator=(const WindowKey&) = delete;

 private:
  void try_next();
  void on_state(platform::ShortcutState state, const std::string& detail);
  void on_pressed();

  std::shared_ptr<shell::AppHandle> app_;
  std::vector<ShortcutWay> ways_;
  std::size_t next_ = 0;
  std::ostream& err_;
  std::unique_ptr<platform::GlobalShortcut> current_;
  // The handlers hold this only weakly: a way that answers after the key went calls nothing.
  std::shared_ptr<WindowKey*> self_;
};

}  // namespace quillomar::window_key
