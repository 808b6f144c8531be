// SPDX-License-Identifier: MIT
// Systems without X11 (macOS): there is no X display to grab a key on, and none is ever asked for.
#include "platform/global_shortcut.h"

namespace quillomar::platform {

std::unique_ptr<GlobalShortcut> grab_x11_shortcut(const std::string&, const X11KeyChord&, ShortcutHandlers) {
  return nullptr;
}

}  // namespace quillomar::platform
