// SPDX-License-Identifier: MIT
// Menus that pages build, as plain data: items, reading item descriptions from
// a call's arguments and describing items back. The desktop backend shows what this holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "bridge/call_arguments.h"
#include "commands/accelerator.h"
#include "config/context.h"

namespace quillomar::commands {

// The number under which a page's object lives in the shell.
using ResourceId = std::uint64_t;

// An image a page made. Menu items and tray icons that name it share it rather than copy it, so a
// thousand items with one icon hold its pixels once; it never changes once made.
using SharedImage = std::shared_ptr<const config::RgbaImage>;

enum class MenuItemKind { Plain, Check, Submenu, Separator, Predefined };

// What a predefined item does to the web view of the page that made it.
enum class EditAction { Undo, Redo, Cut, Copy, Paste, SelectAll };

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
bool check_menu(bridge::Arguments& args, const std::vector<MenuItemModel>& items);

// An image resource of the calling page, or nullptr with the problem recorded in args.
using ImageLookup = std::function<SharedImage(bridge::Arguments& args, std::string_view key, ResourceId id)>;

// Reads the item descriptions of a call (see docs/page-bridge.md). where names the array in
// messages ("items"); depth is the nesting level of the menu they go into (1 for the menu itself).
// Nothing, with the problem recorded in args, when one description is wrong.
std::optional<std::vector<MenuItemModel>> read_menu_items(bridge::Arguments& args, const json::Array& items,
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

// How messages name a menu and an item: "menu 3", "item \"save\"".
std::string menu_named(ResourceId id);
std::string quoted_item(const MenuItemModel& item);

}  // namespace quillomar::commands
