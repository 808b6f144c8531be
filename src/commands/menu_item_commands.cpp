// SPDX-License-Identifier: MIT
// The menu family's items: what a page reads and changes of one item of a menu it made (text,
// enabled and checked state, accelerator, icon), the item named by its id.
#include <functional>
#include <utility>

#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::commands {

// Finds the item and also hands back its menu and id, which change_menu_item needs to store the
// result. The pointer leads into the stored menu, so writing through it changes the menu at once.
// Separators are refused here for all commands on items; limits for other kinds are left to each
// command.
MenuItemModel* PageFamilies::menu_item_of(const FamilyCall& call, MenuResource*& menu, ResourceId& id) {
  bridge::Arguments& args = call.args;
  menu = menu_of(call, id);
  if (!menu) return nullptr;
  auto item_id = args.text("item", limits::kIdBytes);
  if (!item_id) return nullptr;
  MenuItemModel* item = find_menu_item(menu->menu.items, *item_id);
  if (!item) {
    args.fail(menu_named(id) + " has no item \"" + *item_id + "\"");
    return nullptr;
  }
  if (item->kind == MenuItemKind::Separator) {
    args.fail(quoted_item(*item) + " is a separator");
    return nullptr;
  }
  return item;
}

// For the commands that only read an item and need neither its menu nor the menu's id.
MenuItemModel* PageFamilies::menu_item_of(const FamilyCall& call) {
  MenuResource* menu = nullptr;
  ResourceId id = 0;
  return menu_item_of(call, menu, id);
}

PageFamilies::Answer PageFamilies::menu_item_text(const FamilyCall& call) {
  auto* item = menu_item_of(call);
  if (!item) return std::nullopt;
  return json::Value(item->text);
}

PageFamilies::Answer PageFamilies::menu_item_enabled(const FamilyCall& call) {
  auto* item = menu_item_of(call);
  if (!item) return std::nullopt;
  return json::Value(item->enabled);
}

PageFamilies::Answer PageFamilies::menu_item_checked(const FamilyCall& call) {
  auto* item = menu_item_of(call);
  if (!item) return std::nullopt;
  // The flag exists in the model of every item, so without this test a plain item would answer a
  // state that it does not have.
  if (item->kind != MenuItemKind::Check) return call.args.refuse(quoted_item(*item) + " is not a check item");
  return json::Value(item->checked);
}

// Lets change edit a copy of the item, then puts the copy into the menu. change returns false to
// give up, having recorded the reason in args; the stored item is untouched in that case.
PageFamilies::Answer PageFamilies::change_menu_item(
    const FamilyCall& call, const std::function<bool(const MenuItemModel& item, MenuItemModel& changed)>& change) {
  MenuResource* menu = nullptr;
  ResourceId id = 0;
  auto* item = menu_item_of(call, menu, id);
  if (!item) return std::nullopt;
  MenuItemModel changed = *item;
  if (!change(*item, changed)) return std::nullopt;
  // The new item must be in place before the budget test, which weighs the whole menu. The old one
  // is kept so that it can be put back when the test fails; set_menu is called only after it has
  // passed.
  MenuItemModel kept = std::exchange(*item, std::move(changed));
  if (!within_budget(call.page, call.args, MenuResource{menu->menu, menu->handler}, id)) {
    *item = std::move(kept);
    return std::nullopt;
  }
  objects_.set_menu(id, menu->menu);
  return json::Value();
}

PageFamilies::Answer PageFamilies::menu_set_item_text(const FamilyCall& call) {
  return change_menu_item(call, [&](const MenuItemModel&, MenuItemModel& changed) {
    auto text = call.args.text("text", limits::kTextBytes);
    if (text) changed.text = *text;
    // False when the text was missing or refused, which makes change_menu_item drop the copy.
    return text.has_value();
  });
}

PageFamilies::Answer PageFamilies::menu_set_item_enabled(const FamilyCall& call) {
  return change_menu_item(call, [&](const MenuItemModel&, MenuItemModel& changed) {
    auto enabled = call.args.flag("enabled");
    if (enabled) changed.enabled = *enabled;
    return enabled.has_value();
  });
}

PageFamilies::Answer PageFamilies::menu_set_item_checked(const FamilyCall& call) {
  return change_menu_item(call, [&](const MenuItemModel& item, MenuItemModel& changed) {
    auto checked = call.args.flag("checked");
    if (!checked) return false;
    // Tested in the callback because the kind is known only once the item is found; a refusal
    // leaves the stored state as it was.
    if (item.kind != MenuItemKind::Check) return call.args.fail(quoted_item(item) + " is not a check item");
    changed.checked = *checked;
    return true;
  });
}

PageFamilies::Answer PageFamilies::menu_set_item_accelerator(const FamilyCall& call) {
  return change_menu_item(call, [&](const MenuItemModel& item, MenuItemModel& changed) {
    bridge::Arguments& args = call.args;
    // Tells a forgotten argument from a wish to clear: null removes the accelerator, a missing key
    // is a failure.
    if (!args.require("accelerator")) return false;
    auto text = args.optional_text("accelerator", 64);
    if (!args.ok()) return false;
    // Comes before the null case, so a submenu is refused even when the call would only clear the
    // accelerator.
    if (item.kind == MenuItemKind::Submenu) return args.fail(quoted_item(item) + " is a submenu, which has no accelerator");
    // Clearing first is harmless if the text then fails to parse: only the copy has lost its
    // accelerator, and returning false discards it.
    changed.accelerator.reset();
    if (!text) return true;
    changed.accelerator = parse_accelerator(*text);
    if (changed.accelerator) return true;
    return args.fail(args.name("accelerator") + " is not a key combination: \"" + *text + "\"");
  });
}

PageFamilies::Answer PageFamilies::menu_set_item_icon(const FamilyCall& call) {
  return change_menu_item(call, [&](const MenuItemModel&, MenuItemModel& changed) {
    bridge::Arguments& args = call.args;
    // As with the accelerator, null takes the icon away and a missing key fails.
    if (!args.require("icon")) return false;
    auto icon = args.optional_id("icon");
    if (!args.ok()) return false;
    changed.icon.reset();
    if (!icon) return true;
    // The id must name an image of the calling page. The item then takes the image's shared
    // pointer, so the pixels are not copied.
    auto* image = own<ImageResource>(call.page, args, "icon", *icon);
    if (image) changed.icon = image->image;
    // With no such image the callback returns false, and the icon cleared above stays on the
    // stored item.
    return image != nullptr;
  });
}

}  // namespace quillomar::commands
