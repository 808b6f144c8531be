// SPDX-License-Identifier: MIT
// The menu family: menus of plain, check, submenu, separator and predefined items that a page
// builds, changes, pops up in its window, and installs as its window's or the application's menu
// bar. Items are named by the ids the page gives them, unique within one menu and its submenus.
#include <cmath>
#include <utility>

#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::shell {
namespace {

std::string menu_named(ResourceId id) { return "menu " + std::to_string(id); }

// The item list a call acts on: the menu's own, or that of the submenu named by "parent".
std::vector<MenuItemModel>* item_list(Arguments& args, std::vector<MenuItemModel>& items, ResourceId id) {
  if (!args.has("parent")) return &items;
  auto parent = args.text("parent", limits::kIdBytes);
  if (!parent) return nullptr;
  MenuItemModel* submenu = find_menu_item(items, *parent);
  if (!submenu || submenu->kind != MenuItemKind::Submenu) {
    args.fail(menu_named(id) + " has no submenu \"" + *parent + "\"");
    return nullptr;
  }
  return &submenu->items;
}

std::optional<Position> read_position(Arguments& args, std::string_view key) {
  if (!args.has(key)) return std::nullopt;
  Arguments position(args.command(), *args.member(key), std::string(key) + ".");
  if (!args.member(key)->as_object()) return args.refuse(args.name(key) + " must be an object with \"x\" and \"y\"");
  auto x = position.number("x");
  auto y = position.number("y");
  if (!args.absorb(position)) return std::nullopt;
  if (std::fabs(*x) > 1e6 || std::fabs(*y) > 1e6) return args.refuse(args.name(key) + " lies too far off");
  return Position{int(std::lround(*x)), int(std::lround(*y))};
}

// Forgets the window list and help submenus when they are no longer in the menu.
void drop_lost_roles(MenuModel& menu) {
  if (!find_menu_item(menu.items, menu.window_list_item)) menu.window_list_item.clear();
  if (!find_menu_item(menu.items, menu.help_item)) menu.help_item.clear();
}

}  // namespace

PageFamilies::Answer PageFamilies::serve_menu(std::string_view name, const PageKey& page, const CallSource& source,
                                              Arguments& args) {
  if (name == "create" || name == "create_default") {
    const double handler = args.handler();
    std::vector<MenuItemModel> items;
    if (name == "create_default") {
      items = default_menu_items();
    } else if (args.has("items")) {
      if (const json::Array* given = args.array("items", limits::kMenuItems)) {
        if (auto read = read_menu_items(args, *given, "items", image_lookup(page))) items = std::move(*read);
      }
    }
    if (!args.ok() || !check_menu(args, items) || !require_shown(page, args)) return std::nullopt;
    MenuModel menu{std::move(items), {}, {}};
    MenuModel shown = menu;
    auto id = add_resource(page, args, MenuResource{std::move(menu), handler});
    if (id) objects_.set_menu(ResourceId(*id->as_number()), shown);
    return id;
  }

  // Installing nothing takes the caller's menu off the window or the application.
  if ((name == "install_for_window" || name == "install_for_app") && args.member("rid") &&
      args.member("rid")->is_null()) {
    std::optional<ResourceId> installed;
    auto own_menu = window_menus_.find(source.window_label);
    if (name == "install_for_app") {
      installed = app_menu_;
    } else if (own_menu != window_menus_.end()) {
      installed = own_menu->second;
    }
    if (!installed) return json::Value();
    if (!resources_.find(page, *installed)) {
      args.fail("the installed menu belongs to another page");
      return std::nullopt;
    }
    if (name == "install_for_app") {
      app_menu_.reset();
    } else {
      window_menus_.erase(own_menu);
    }
    show_menu_bars();
    return json::Value();
  }

  auto* menu = own<MenuResource>(page, args, "rid");
  if (!menu) return std::nullopt;
  const ResourceId id = *args.id("rid");

  if (name == "append_items" || name == "prepend_items" || name == "insert_items") {
    MenuModel changed = menu->menu;
    auto* list = item_list(args, changed.items, id);
    const json::Array* given = args.array("items", limits::kMenuItems);
    std::optional<std::size_t> position;
    if (name == "insert_items") position = args.index("position");
    if (!args.ok()) return std::nullopt;
    auto read = read_menu_items(args, *given, "items", image_lookup(page));
    if (!read) return std::nullopt;
    std::size_t at = name == "append_items" ? list->size() : name == "prepend_items" ? 0 : *position;
    if (at > list->size()) {
      args.fail("position " + std::to_string(at) + " is past the end (" + std::to_string(list->size()) + " items)");
      return std::nullopt;
    }
    list->insert(list->begin() + std::ptrdiff_t(at), read->begin(), read->end());
    if (!check_menu(args, changed.items)) return std::nullopt;
    if (!within_budget(page, args, MenuResource{changed, menu->handler}, id)) return std::nullopt;
    menu->menu = std::move(changed);
    objects_.set_menu(id, menu->menu);
    return json::Value();
  }
  if (name == "remove_item_at") {
    MenuModel changed = menu->menu;
    auto* list = item_list(args, changed.items, id);
    auto position = args.index("position");
    if (!args.ok()) return std::nullopt;
    if (*position >= list->size()) {
      args.fail("position " + std::to_string(*position) + " is past the end (" + std::to_string(list->size()) +
                " items)");
      return std::nullopt;
    }
    list->erase(list->begin() + std::ptrdiff_t(*position));
    drop_lost_roles(changed);
    menu->menu = std::move(changed);
    objects_.set_menu(id, menu->menu);
    return json::Value();
  }
  if (name == "remove_item") {
    auto item = args.text("item", limits::kIdBytes);
    if (!item) return std::nullopt;
    MenuModel changed = menu->menu;
    bool removed = false;
    std::function<void(std::vector<MenuItemModel>&)> remove_from = [&](std::vector<MenuItemModel>& items) {
      for (auto it = items.begin(); it != items.end() && !removed; ++it) {
        if (it->id == *item) {
          items.erase(it);
          removed = true;
          return;
        }
        remove_from(it->items);
      }
    };
    remove_from(changed.items);
    if (!removed) {
      args.fail(menu_named(id) + " has no item \"" + *item + "\"");
      return std::nullopt;
    }
    drop_lost_roles(changed);
    menu->menu = std::move(changed);
    objects_.set_menu(id, menu->menu);
    return json::Value();
  }
  if (name == "list_items") {
    auto* list = item_list(args, menu->menu.items, id);
    if (!list) return std::nullopt;
    return describe_menu_items(*list);
  }
  if (name == "find_item") {
    auto item = args.text("item", limits::kIdBytes);
    if (!item) return std::nullopt;
    const MenuItemModel* found = find_menu_item(menu->menu.items, *item);
    return found ? describe_menu_item(*found) : json::Value();
  }
  if (name == "pop_up") {
    auto at = read_position(args, "position");
    if (!args.ok()) return std::nullopt;
    if (!objects_.pop_up_menu(id, source.window_label, at)) {
      args.fail("window \"" + source.window_label + "\" not found");
      return std::nullopt;
    }
    return json::Value();
  }
  if (name == "install_for_window" || name == "install_for_app") {
    if (name == "install_for_app") {
      app_menu_ = id;
    } else {
      window_menus_[source.window_label] = id;
    }
    show_menu_bars();
    return json::Value();
  }
  if (name == "install_as_window_list" || name == "install_as_help") {
    std::optional<std::string> item;
    if (!args.require("item")) return std::nullopt;
    item = args.optional_text("item", limits::kIdBytes);
    if (!args.ok()) return std::nullopt;
    if (item) {
      const MenuItemModel* submenu = find_menu_item(menu->menu.items, *item);
      if (!submenu || submenu->kind != MenuItemKind::Submenu) {
        args.fail(menu_named(id) + " has no submenu \"" + *item + "\"");
        return std::nullopt;
      }
    }
    (name == "install_as_help" ? menu->menu.help_item : menu->menu.window_list_item) = item.value_or("");
    objects_.set_menu(id, menu->menu);
    return json::Value();
  }
  return serve_menu_item(name, *menu, id, page, args);
}

PageFamilies::Answer PageFamilies::serve_menu_item(std::string_view name, MenuResource& menu, ResourceId id,
                                                   const PageKey& page, Arguments& args) {
  auto item_id = args.text("item", limits::kIdBytes);
  if (!item_id) return std::nullopt;
  MenuItemModel* item = find_menu_item(menu.menu.items, *item_id);
  if (!item) {
    args.fail(menu_named(id) + " has no item \"" + *item_id + "\"");
    return std::nullopt;
  }
  const std::string quoted = "item \"" + *item_id + "\"";
  if (item->kind == MenuItemKind::Separator) {
    args.fail(quoted + " is a separator");
    return std::nullopt;
  }
  if (name == "item_text") return json::Value(item->text);
  if (name == "item_enabled") return json::Value(item->enabled);
  if (name == "item_checked") {
    if (item->kind != MenuItemKind::Check) return args.refuse(quoted + " is not a check item");
    return json::Value(item->checked);
  }

  MenuItemModel changed = *item;
  if (name == "set_item_text") {
    auto text = args.text("text", limits::kTextBytes);
    if (!text) return std::nullopt;
    changed.text = *text;
  } else if (name == "set_item_enabled") {
    auto enabled = args.flag("enabled");
    if (!enabled) return std::nullopt;
    changed.enabled = *enabled;
  } else if (name == "set_item_checked") {
    auto checked = args.flag("checked");
    if (!checked) return std::nullopt;
    if (item->kind != MenuItemKind::Check) return args.refuse(quoted + " is not a check item");
    changed.checked = *checked;
  } else if (name == "set_item_accelerator") {
    if (!args.require("accelerator")) return std::nullopt;
    auto text = args.optional_text("accelerator", 64);
    if (!args.ok()) return std::nullopt;
    if (item->kind == MenuItemKind::Submenu) return args.refuse(quoted + " is a submenu, which has no accelerator");
    changed.accelerator.reset();
    if (text) {
      changed.accelerator = parse_accelerator(*text);
      if (!changed.accelerator) {
        return args.refuse(args.name("accelerator") + " is not a key combination: \"" + *text + "\"");
      }
    }
  } else if (name == "set_item_icon") {
    if (!args.require("icon")) return std::nullopt;
    auto icon = args.optional_id("icon");
    if (!args.ok()) return std::nullopt;
    changed.icon.reset();
    if (icon) {
      auto* image = own<ImageResource>(page, args, "icon", *icon);
      if (!image) return std::nullopt;
      changed.icon = image->image;
    }
  } else {
    return std::nullopt;
  }
  MenuItemModel kept = std::exchange(*item, std::move(changed));
  if (!within_budget(page, args, MenuResource{menu.menu, menu.handler}, id)) {
    *item = std::move(kept);
    return std::nullopt;
  }
  objects_.set_menu(id, menu.menu);
  return json::Value();
}

}  // namespace quillomar::shell
