// SPDX-License-Identifier: MIT
// The menu family's menus: menus of plain, check, submenu, separator and predefined items that a
// page builds, changes, pops up in its window, and installs as its window's or the application's
// menu bar. Items are named by the ids the page gives them, unique within one menu and its
// submenus; what a page reads and changes of one item is in menu_item_commands.cpp.
#include <cmath>
#include <utility>

#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::commands {
namespace {

// The item list a call acts on: the menu's own, or that of the submenu named by "parent".
std::vector<MenuItemModel>* item_list(bridge::Arguments& args, std::vector<MenuItemModel>& items, ResourceId id) {
  // Returns a pointer into items, good only until that list or one above it is changed. Null means
  // that a failure was recorded in args.
  if (!args.has("parent")) return &items;
  auto parent = args.text("parent", limits::kIdBytes);
  if (!parent) return nullptr;
  MenuItemModel* submenu = find_menu_item(items, *parent);
  // An item with that id may exist and still be of another kind, which is reported like a missing
  // one.
  if (!submenu || submenu->kind != MenuItemKind::Submenu) {
    args.fail(menu_named(id) + " has no submenu \"" + *parent + "\"");
    return nullptr;
  }
  return &submenu->items;
}

// Nothing means either that the key was absent or that it was wrong; the caller tells the two
// apart by args.ok().
std::optional<shell::Position> read_position(bridge::Arguments& args, std::string_view key) {
  if (!args.has(key)) return std::nullopt;
  // The nested reader carries the prefix, so that a failure names "position.x" rather than "x".
  bridge::Arguments position(args.command(), *args.member(key), std::string(key) + ".");
  if (!args.member(key)->as_object()) return args.refuse(args.name(key) + " must be an object with \"x\" and \"y\"");
  auto x = position.number("x");
  auto y = position.number("y");
  // Brings the nested reader's failures into args; past this point both x and y are set.
  if (!args.absorb(position)) return std::nullopt;
  // Bounds the values before they are rounded and narrowed to int. Halves round away from zero:
  // 12.5 becomes 13 and -12.5 becomes -13.
  if (std::fabs(*x) > 1e6 || std::fabs(*y) > 1e6) return args.refuse(args.name(key) + " lies too far off");
  return shell::Position{int(std::lround(*x)), int(std::lround(*y))};
}

// Removes the item with the id from items or their submenus; whether there was one.
bool remove_menu_item(std::vector<MenuItemModel>& items, const std::string& id) {
  // Searches depth first and stops at the first match. Returning right after the erase matters,
  // because it invalidates the iterator; ids being unique within a menu, there is no second match
  // to look for.
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->id == id) {
      items.erase(it);
      return true;
    }
    if (remove_menu_item(it->items, id)) return true;
  }
  return false;
}

// Forgets the window list and help submenus when they are no longer in the menu.
void drop_lost_roles(MenuModel& menu) {
  // Looks each role up by id instead of comparing it with the removed item, as the submenu holding
  // the role may have gone along with a submenu around it.
  if (!find_menu_item(menu.items, menu.window_list_item)) menu.window_list_item.clear();
  if (!find_menu_item(menu.items, menu.help_item)) menu.help_item.clear();
}

}  // namespace

PageFamilies::Answer PageFamilies::menu_create(const FamilyCall& call) { return make_menu(call, false); }

PageFamilies::Answer PageFamilies::menu_create_default(const FamilyCall& call) { return make_menu(call, true); }

// With default_items any "items" argument is ignored; without either, the menu starts empty.
// Failures while reading the items stay in args and are caught by the one test before anything is
// stored.
PageFamilies::Answer PageFamilies::make_menu(const FamilyCall& call, bool default_items) {
  bridge::Arguments& args = call.args;
  const double handler = args.handler();
  std::vector<MenuItemModel> items;
  if (default_items) {
    items = default_menu_items();
  } else if (args.has("items")) {
    if (const json::Array* given = args.array("items", limits::kMenuItems)) {
      if (auto read = read_menu_items(args, *given, "items", image_lookup(call.page))) items = std::move(*read);
    }
  }
  if (!args.ok() || !check_menu(args, items) || !require_shown(call.page, args)) return std::nullopt;
  MenuModel menu{std::move(items), {}, {}};
  // A copy is needed because menu is moved into the resource, while set_menu can only be called
  // afterwards, once add_resource has given the id.
  MenuModel shown = menu;
  auto id = add_resource(call.page, args, MenuResource{std::move(menu), handler});
  if (id) objects_.set_menu(ResourceId(*id->as_number()), shown);
  return id;
}

// Finds the calling page's menu by "rid" and sets id along with it. When it returns null, id is
// left as it was.
MenuResource* PageFamilies::menu_of(const FamilyCall& call, ResourceId& id) {
  auto* menu = own<MenuResource>(call.page, call.args, "rid");
  if (menu) id = *call.args.id("rid");
  return menu;
}

// Runs change on a copy and stores the copy only when it returns true, so a change that fails
// halfway leaves both the stored menu and the one handed to objects_ as they were. The callback
// may therefore edit changed freely before its last check.
PageFamilies::Answer PageFamilies::change_menu(const FamilyCall& call, const MenuChange& change) {
  ResourceId id = 0;
  auto* menu = menu_of(call, id);
  if (!menu) return std::nullopt;
  MenuModel changed = menu->menu;
  if (!change(*menu, id, changed)) return std::nullopt;
  menu->menu = std::move(changed);
  objects_.set_menu(id, menu->menu);
  return json::Value();
}

PageFamilies::Answer PageFamilies::menu_append_items(const FamilyCall& call) {
  return add_menu_items(call, ItemsAt::End);
}

PageFamilies::Answer PageFamilies::menu_prepend_items(const FamilyCall& call) {
  return add_menu_items(call, ItemsAt::Start);
}

PageFamilies::Answer PageFamilies::menu_insert_items(const FamilyCall& call) {
  return add_menu_items(call, ItemsAt::Position);
}

PageFamilies::Answer PageFamilies::add_menu_items(const FamilyCall& call, ItemsAt where) {
  return change_menu(call, [&](const MenuResource& menu, ResourceId id, MenuModel& changed) {
    bridge::Arguments& args = call.args;
    // Points into changed, the copy, and is null when "parent" was wrong; the args.ok() test below
    // covers that before list is used.
    auto* list = item_list(args, changed.items, id);
    const json::Array* given = args.array("items", limits::kMenuItems);
    std::optional<std::size_t> position;
    if (where == ItemsAt::Position) position = args.index("position");
    if (!args.ok()) return false;
    // Waits for the args.ok() test, since given is only known to point at an array after it.
    auto read = read_menu_items(args, *given, "items", image_lookup(call.page));
    if (!read) return false;
    // For a list of three items, End gives 3 and Start gives 0. A given position of 3 is accepted
    // and appends; 4 is refused.
    std::size_t at = where == ItemsAt::End ? list->size() : where == ItemsAt::Start ? 0 : *position;
    if (at > list->size()) {
      return args.fail("position " + std::to_string(at) + " is past the end (" + std::to_string(list->size()) +
                       " items)");
    }
    list->insert(list->begin() + std::ptrdiff_t(at), read->begin(), read->end());
    // Checks the whole menu after the insertion, because new ids may clash with items in any
    // submenu, not just in this list. The budget test gets the id too, so the menu is weighed as a
    // new state of that resource.
    return check_menu(args, changed.items) &&
           within_budget(call.page, args, MenuResource{changed, menu.handler}, id);
  });
}

PageFamilies::Answer PageFamilies::menu_remove_item_at(const FamilyCall& call) {
  return change_menu(call, [&](const MenuResource&, ResourceId id, MenuModel& changed) {
    bridge::Arguments& args = call.args;
    auto* list = item_list(args, changed.items, id);
    auto position = args.index("position");
    if (!args.ok()) return false;
    // Stricter than for insertion: the position must name an existing item, so with three items 2
    // is the last one accepted and 3 fails.
    if (*position >= list->size()) {
      return args.fail("position " + std::to_string(*position) + " is past the end (" +
                       std::to_string(list->size()) + " items)");
    }
    list->erase(list->begin() + std::ptrdiff_t(*position));
    drop_lost_roles(changed);
    return true;
  });
}

// Takes no "parent": the search covers the menu and its submenus. Removing a submenu removes
// everything within it.
PageFamilies::Answer PageFamilies::menu_remove_item(const FamilyCall& call) {
  return change_menu(call, [&](const MenuResource&, ResourceId id, MenuModel& changed) {
    auto item = call.args.text("item", limits::kIdBytes);
    if (!item) return false;
    if (!remove_menu_item(changed.items, *item)) {
      return call.args.fail(menu_named(id) + " has no item \"" + *item + "\"");
    }
    drop_lost_roles(changed);
    return true;
  });
}

PageFamilies::Answer PageFamilies::menu_list_items(const FamilyCall& call) {
  ResourceId id = 0;
  auto* menu = menu_of(call, id);
  if (!menu) return std::nullopt;
  auto* list = item_list(call.args, menu->menu.items, id);
  if (!list) return std::nullopt;
  return describe_menu_items(*list);
}

// An unknown item is not a failure here: the call succeeds with an empty value, so a page can use
// it to ask whether an item exists.
PageFamilies::Answer PageFamilies::menu_find_item(const FamilyCall& call) {
  ResourceId id = 0;
  auto* menu = menu_of(call, id);
  if (!menu) return std::nullopt;
  auto item = call.args.text("item", limits::kIdBytes);
  if (!item) return std::nullopt;
  const MenuItemModel* found = find_menu_item(menu->menu.items, *item);
  return found ? describe_menu_item(*found) : json::Value();
}

PageFamilies::Answer PageFamilies::menu_pop_up(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  ResourceId id = 0;
  if (!menu_of(call, id)) return std::nullopt;
  // An absent position is passed on as nothing; only a malformed one ends the call at the
  // args.ok() test.
  auto at = read_position(args, "position");
  if (!args.ok()) return std::nullopt;
  if (!objects_.pop_up_menu(id, call.source.window_label, at)) {
    args.fail("window \"" + call.source.window_label + "\" not found");
    return std::nullopt;
  }
  return json::Value();
}

PageFamilies::Answer PageFamilies::menu_install_for_app(const FamilyCall& call) { return install_menu(call, true); }

PageFamilies::Answer PageFamilies::menu_install_for_window(const FamilyCall& call) {
  return install_menu(call, false);
}

PageFamilies::Answer PageFamilies::install_menu(const FamilyCall& call, bool for_app) {
  // Installing nothing takes the caller's menu off the window or the application.
  if (call.args.member("rid") && call.args.member("rid")->is_null()) return uninstall_menu(call, for_app);
  ResourceId id = 0;
  if (!menu_of(call, id)) return std::nullopt;
  // Only the id is kept, and it replaces any menu installed there before. Window menus are filed
  // under the label of the calling window, so a page cannot name another window.
  if (for_app) {
    app_menu_ = id;
  } else {
    window_menus_[call.source.window_label] = id;
  }
  show_menu_bars();
  return json::Value();
}

PageFamilies::Answer PageFamilies::uninstall_menu(const FamilyCall& call, bool for_app) {
  std::optional<ResourceId> installed;
  // Looked up even for the application's menu, so that the iterator is at hand for the erase
  // below; it is used only when for_app is false.
  auto own_menu = window_menus_.find(call.source.window_label);
  if (for_app) {
    installed = app_menu_;
  } else if (own_menu != window_menus_.end()) {
    installed = own_menu->second;
  }
  // Taking off a menu when none is installed succeeds, which makes the call repeatable.
  if (!installed) return json::Value();
  // The lookup goes through the calling page, so a page can only take off a menu that it holds
  // itself, even in a window it shares.
  if (!resources_.find(call.page, *installed)) {
    call.args.fail("the installed menu belongs to another page");
    return std::nullopt;
  }
  if (for_app) {
    app_menu_.reset();
  } else {
    window_menus_.erase(own_menu);
  }
  show_menu_bars();
  return json::Value();
}

PageFamilies::Answer PageFamilies::menu_install_as_window_list(const FamilyCall& call) {
  return install_submenu_role(call, &MenuModel::window_list_item);
}

PageFamilies::Answer PageFamilies::menu_install_as_help(const FamilyCall& call) {
  return install_submenu_role(call, &MenuModel::help_item);
}

// The pointer to member selects which role of MenuModel is set, so both commands share their
// checks. Each role holds one item id, and a new one replaces the old.
PageFamilies::Answer PageFamilies::install_submenu_role(const FamilyCall& call, std::string MenuModel::*role) {
  bridge::Arguments& args = call.args;
  ResourceId id = 0;
  auto* menu = menu_of(call, id);
  if (!menu) return std::nullopt;
  // The key has to be present, though its value may be null: {"item": null} clears the role, while
  // leaving "item" out is a failure.
  if (!args.require("item")) return std::nullopt;
  std::optional<std::string> item = args.optional_text("item", limits::kIdBytes);
  if (!args.ok()) return std::nullopt;
  if (item) {
    const MenuItemModel* submenu = find_menu_item(menu->menu.items, *item);
    if (!submenu || submenu->kind != MenuItemKind::Submenu) {
      args.fail(menu_named(id) + " has no submenu \"" + *item + "\"");
      return std::nullopt;
    }
  }
  // Written straight to the stored menu without a working copy, as every check that can fail is
  // already behind.
  menu->menu.*role = item.value_or("");
  objects_.set_menu(id, menu->menu);
  return json::Value();
}

}  // namespace quillomar::commands
