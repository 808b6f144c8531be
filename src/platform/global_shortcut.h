// SPDX-License-Identifier: MIT
// A desktop-wide key: one that reaches the program whichever window has the keyboard. Two ways to
// get one: the desktop's global-shortcuts portal (the user confirms or changes the key in the
// desktop's own dialog), and on X11 a grab of the key from the X server.
//
// Threads: each way is started, and its handle destroyed, on the event-loop thread (the thread that
// runs GLib's default main context); its handlers run there too, later, never from inside the call
// that started it. Destroying the handle gives the key up, and its handlers never run after that.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillomar::platform {

// How asking for the key ended.
enum class ShortcutState {
  Bound,        // the key is the program's: on_pressed runs for each press from now on
  Unavailable,  // this way does not exist here (no such service, no X server): another may
  Refused,      // this way exists and said no (the user cancelled, another program holds the key)
};

struct ShortcutHandlers {
  // Once, with how it ended and a line saying why, for the user ("" when there is nothing to say).
  std::function<void(ShortcutState, const std::string& detail)> on_state;
  std::function<void()> on_pressed;
};

class GlobalShortcut {
 public:
  virtual ~GlobalShortcut() = default;
};

// What the program asks the portal for.
struct PortalShortcut {
  std::string id;                 // the program's name for it, "toggle-window"
  std::string description;        // what the desktop's dialog shows
  std::string preferred_trigger;  // in the XDG shortcuts format: "CTRL+ALT+q"
  std::string app_id;             // registered with the portal first, where it asks for one
};

// The global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts) on the message bus at
// bus_address ("": the session bus of this login): creates a session and binds the shortcut in
// it. Unavailable when the bus, the portal or its interface is not there or does not answer within
// timeout (each step); Refused when the user cancels the desktop's dialog. The session lasts as long
// as the handle.
[[nodiscard]] std::unique_ptr<GlobalShortcut> bind_portal_shortcut(const std::string& bus_address,
                                                                   const PortalShortcut& shortcut,
                                                                   std::chrono::milliseconds timeout,
                                                                   ShortcutHandlers handlers);

// A key and its modifiers as the X server names them: a keysym (0x71 for "q") and a core
// modifier mask (4 Control, 8 Mod1, the usual Alt).
struct X11KeyChord {
  std::uint32_t keysym;
  std::uint16_t modifiers;
  std::string_view name;  // for the user: "Ctrl+Alt+Q"; text that outlives the grab (a literal)
};

// Grabs chord on the root window of the X display (a DISPLAY value), with and without CapsLock
// and NumLock, on a thread of its own that waits for the presses (so no request waits on the X
// server on the event loop). Unavailable when the display cannot be reached or has no key for the
// keysym; Refused when another client holds any of the combinations (then none is kept).
[[nodiscard]] std::unique_ptr<GlobalShortcut> grab_x11_shortcut(const std::string& display, const X11KeyChord& chord,
                                                                ShortcutHandlers handlers);

}  // namespace quillomar::platform
