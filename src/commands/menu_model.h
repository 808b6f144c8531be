// SPDX-License-Identifier: MIT
// Menus that pages build, as plain data: items, key combinations, reading item descriptions from
// a call's arguments and describing items back. The desktop backend shows what this holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/context.h"
#include "bridge/call_arguments.h"
#include "base/json.h"

namespace quillomar::shell {

// The number under which a page's object lives in the shell.
using ResourceId = std::uint64_t;

// An image a page made. Menu items and tray icons that name it share it rather than copy it, so a
// thousand items with one icon hold its pixels once; it never changes once made.
using SharedImage = std::shared_ptr<const config::RgbaImage>;

enum class MenuItemKind { Plain, Check, Submenu, Separator, Predefined };

// What a predefined item does to the web view of the page that made it.
enum class EditAction { Undo, Redo, Cut, Copy, Paste, SelectAll };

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

struct MenuItemModel {
  MenuItemKind kind = MenuItemKind::Plain;
  std::string id;  // empty only for a separator made without one
  std::string text;
  bool enabled = true;
  bool checked = false;  // check items
  std::optional<Accelerator> accelerator;
  SharedImage icon;                       // the image the page named; empty for none
  EditAction action = EditAction::Copy;   // predefined items
  std::vector<MenuItemModel> items;       // submenus
};

struct MenuModel {
  std::vector<MenuItemModel> items;
  // The submenus a page named as the window list and the help menu (used by desktops that have
  // such menus); empty for none.
  std::string window_list_item;
  std::string help_item;
};

// The item with this id anywhere in items and their submenus; nullptr when there is none.
MenuItemModel* find_menu_item(std::vector<MenuItemModel>& items, std::string_view id);
const MenuItemModel* find_menu_item(const std::vector<MenuItemModel>& items, std::string_view id);

// Items counted with those of every submenu, and how deep submenus nest (1 for a flat menu).
std::size_t count_menu_items(const std::vector<MenuItemModel>& items);
std::size_t menu_depth(const std::vector<MenuItemModel>& items);

// Whether a whole menu stays within the caps and names no item id twice; records the problem.
bool check_menu(Arguments& args, const std::vector<MenuItemModel>& items);

// An image resource of the calling page, or nullptr with the problem recorded in args.
using ImageLookup = std::function<SharedImage(Arguments& args, std::string_view key, ResourceId id)>;

// Reads the item descriptions of a call (see docs/page-bridge.md). where names the array in
// messages ("items"); depth is the nesting level of the menu they go into (1 for the menu itself).
// Nothing, with the problem recorded in args, when one description is wrong.
std::optional<std::vector<MenuItemModel>> read_menu_items(Arguments& args, const json::Array& items,
                                                          const std::string& where, const ImageLookup& images,
                                                          std::size_t depth = 1);

// The description a page reads back: id, kind, text, enabled, and by kind checked, accelerator,
// icon, action and items.
json::Value describe_menu_item(const MenuItemModel& item);
json::Value describe_menu_items(const std::vector<MenuItemModel>& items);

// The menu that menu.create_default makes: an "Edit" submenu (id "edit") with Undo, Redo, a
// separator, Cut, Copy, Paste and Select All.
std::vector<MenuItemModel> default_menu_items();

std::string_view edit_action_name(EditAction action);  // "undo", "select_all", …

}  // namespace quillomar::shell
