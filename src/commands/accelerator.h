// SPDX-License-Identifier: MIT
// Key combinations of menu items, as pages write them and as the shell names them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillomar::commands {

// A key combination of a menu item. Modifiers are Ctrl, Alt, Shift and Super; "CmdOrCtrl" is Ctrl
// here. key is one of: a letter "A"-"Z", a digit "0"-"9", "F1"-"F24", or one of "Space", "Tab",
// "Enter", "Escape", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "Up",
// "Down", "Left", "Right", "Plus", "Minus", "Equal", "Comma", "Period", "Slash", "Semicolon",
// "Quote", "BracketLeft", "BracketRight", "Backslash", "Backquote".
struct Accelerator {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;
  bool operator==(const Accelerator&) const = default;

  // "Ctrl+Alt+Shift+Super+Key" with the modifiers that are set.
  std::string text() const;
};

// Modifiers and a key joined by "+", letter case ignored: "CmdOrCtrl+Shift+s", "alt+F4", "Ctrl++"
// (the plus key). Punctuation keys may be given as the character itself ("Ctrl+-").
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace quillomar::commands
