// SPDX-License-Identifier: MIT
#include "commands/menu_model.h"

#include <algorithm>
#include <array>
#include <set>

#include "base/ascii.h"
#include "commands/page_limits.h"

namespace quillomar::commands {
namespace {

// Converts between the JSON that describes menu items and trees of MenuItemModel, and answers
// questions about such trees. read_menu_items and read_item call each other to follow nested
// submenus, and the first wrong item makes the whole read come back empty. check_menu separately
// tests what a single item cannot show: the total count, the nesting depth and repeated ids. The
// describe functions turn a tree back into JSON. kActions supplies the id, text and accelerator of
// predefined items on the way in and their action names on the way out.
struct ActionFacts {
  EditAction action;
  std::string_view name;
  std::string_view text;
  std::string_view accelerator;
};

constexpr std::array<ActionFacts, 6> kActions = {{
    {EditAction::Undo, "undo", "Undo", "Ctrl+Z"},
    {EditAction::Redo, "redo", "Redo", "Ctrl+Shift+Z"},
    {EditAction::Cut, "cut", "Cut", "Ctrl+X"},
    {EditAction::Copy, "copy", "Copy", "Ctrl+C"},
    {EditAction::Paste, "paste", "Paste", "Ctrl+V"},
    {EditAction::SelectAll, "select_all", "Select All", "Ctrl+A"},
}};

// The search result is dereferenced without a comparison to end(), so every EditAction needs a row
// in kActions; add the row together with a new enumerator.
const ActionFacts& facts_of(EditAction action) {
  return *std::find_if(kActions.begin(), kActions.end(), [&](const ActionFacts& f) { return f.action == action; });
}

MenuItemModel predefined(EditAction action) {
  const ActionFacts& facts = facts_of(action);
  MenuItemModel item;
  item.kind = MenuItemKind::Predefined;
  item.action = action;
  item.id = std::string(facts.name);
  item.text = std::string(facts.text);
  item.accelerator = parse_accelerator(facts.accelerator);
  return item;
}

std::string_view kind_name(MenuItemKind kind) {
  switch (kind) {
    case MenuItemKind::Plain: return "plain";
    case MenuItemKind::Check: return "check";
    case MenuItemKind::Submenu: return "submenu";
    case MenuItemKind::Separator: return "separator";
    case MenuItemKind::Predefined: return "predefined";
  }
  // Reached only by a value outside the enumerators, since each of them returns inside the switch.
  return "plain";
}

// Inverts kind_name by trying each kind, which keeps the spellings in one place. A new kind must
// join this list before a description can name it; the match is exact, case included.
std::optional<MenuItemKind> kind_named(std::string_view name) {
  for (auto kind : {MenuItemKind::Plain, MenuItemKind::Check, MenuItemKind::Submenu, MenuItemKind::Separator,
                    MenuItemKind::Predefined}) {
    if (kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

// Problems collect in an Arguments of the entry's own, whose prefix is the entry's path, for
// example "items[2].", and reach the parent through absorb.
std::optional<MenuItemModel> read_item(bridge::Arguments& parent, const json::Value& entry, const std::string& where,
                                       const ImageLookup& images, std::size_t depth) {
  if (!entry.as_object()) {
    parent.fail("\"" + where + "\" must be an object describing a menu item");
    return std::nullopt;
  }
  bridge::Arguments args(parent.command(), entry, where + ".");
  MenuItemModel item;
  auto kind_text = args.optional_text("kind", 32);
  if (kind_text) {
    auto kind = kind_named(*kind_text);
    if (!kind) {
      args.fail(args.name("kind") + " must be one of plain, check, submenu, separator, predefined");
      parent.absorb(args);
      return std::nullopt;
    }
    item.kind = *kind;
  } else if (args.has("items")) {
    // Items without a kind imply a submenu. With neither, the item stays Plain, and an explicit
    // kind such as "plain" wins, leaving "items" unread.
    item.kind = MenuItemKind::Submenu;
  }

  if (item.kind == MenuItemKind::Predefined) {
    auto action = args.text("action", 32);
    if (action) {
      auto found =
          std::find_if(kActions.begin(), kActions.end(), [&](const ActionFacts& f) { return f.name == *action; });
      if (found == kActions.end()) {
        args.fail(args.name("action") + " must be one of undo, redo, cut, copy, paste, select_all");
      } else {
        // This replaces the whole item, so it has to come before the optional fields below, which
        // may then override the id, text and accelerator from the table.
        item = predefined(found->action);
      }
    }
  }

  const bool named = item.kind != MenuItemKind::Separator && item.kind != MenuItemKind::Predefined;
  if (named) {
    item.id = args.text("id", limits::kIdBytes).value_or("");
    item.text = args.text("text", limits::kTextBytes).value_or("");
  } else {
    if (auto id = args.optional_text("id", limits::kIdBytes)) item.id = *id;
    if (auto text = args.optional_text("text", limits::kTextBytes)) item.text = *text;
  }
  // An id that could not be read is also empty here, so the ok() test keeps this message from
  // being added to an earlier one. An empty text is accepted.
  if (named && args.ok() && item.id.empty()) args.fail(args.name("id") + " must not be empty");

  if (item.kind != MenuItemKind::Separator) {
    if (auto enabled = args.optional_flag("enabled")) item.enabled = *enabled;
    if (auto icon = args.optional_id("icon")) {
      if (SharedImage image = images(args, "icon", *icon)) item.icon = std::move(image);
    }
  }
  if (item.kind == MenuItemKind::Check) {
    if (auto checked = args.optional_flag("checked")) item.checked = *checked;
  }
  if (item.kind == MenuItemKind::Plain || item.kind == MenuItemKind::Check || item.kind == MenuItemKind::Predefined) {
    // Absent and present without text differ: a predefined "copy" keeps Ctrl+C when the member is
    // absent, but loses it when the member is there and yields no text.
    if (args.member("accelerator")) {
      if (auto text = args.optional_text("accelerator", 64)) {
        item.accelerator = parse_accelerator(*text);
        if (!item.accelerator) args.fail(args.name("accelerator") + " is not a key combination: \"" + *text + "\"");
      } else {
        item.accelerator.reset();
      }
    }
  }
  if (item.kind == MenuItemKind::Submenu && args.has("items")) {
    // depth is the level this item sits on, so its children would land on depth + 1. Refusing at
    // the limit itself keeps them within kMenuDepth and bounds the recursion.
    if (depth >= limits::kMenuDepth) {
      args.fail("submenus nest deeper than " + std::to_string(limits::kMenuDepth) + " levels");
    } else if (const json::Array* children = args.array("items", limits::kMenuItems)) {
      // Passing this item's args and path makes nested messages name the full route, such as
      // "items[0].items[2]". The cap on the array above covers one level only; check_menu counts
      // the whole tree.
      auto read = read_menu_items(args, *children, where + ".items", images, depth + 1);
      if (read) item.items = std::move(*read);
    }
  }
  if (!parent.absorb(args)) return std::nullopt;
  return item;
}

// seen holds views into the items' own strings, so the tree must not change while the set is in
// use. Items without an id are skipped, and only the first repeat is kept.
void collect_ids(const std::vector<MenuItemModel>& items, std::set<std::string_view>& seen, std::string& duplicate) {
  for (const auto& item : items) {
    if (!item.id.empty() && !seen.insert(item.id).second && duplicate.empty()) duplicate = item.id;
    collect_ids(item.items, seen, duplicate);
  }
}

}  // namespace

// Searches depth first, testing an item before its submenu. The empty id is turned away so that it
// cannot match a separator without one. The pointer leads into the vectors, so adding or removing
// items can invalidate it.
MenuItemModel* find_menu_item(std::vector<MenuItemModel>& items, std::string_view id) {
  if (id.empty()) return nullptr;
  for (auto& item : items) {
    if (item.id == id) return &item;
    if (MenuItemModel* found = find_menu_item(item.items, id)) return found;
  }
  return nullptr;
}

const MenuItemModel* find_menu_item(const std::vector<MenuItemModel>& items, std::string_view id) {
  // Casting const away is sound because the other overload only reads, and the result becomes
  // const again on return.
  return find_menu_item(const_cast<std::vector<MenuItemModel>&>(items), id);
}

// A submenu counts as an item itself: the default menu gives 1 for "Edit" plus 7 inside it, so 8.
std::size_t count_menu_items(const std::vector<MenuItemModel>& items) {
  std::size_t count = items.size();
  for (const auto& item : items) count += count_menu_items(item.items);
  return count;
}

// An empty list has depth 1, so a submenu without items still adds a level: a top menu holding one
// gives 2.
std::size_t menu_depth(const std::vector<MenuItemModel>& items) {
  std::size_t deepest = 0;
  for (const auto& item : items) {
    if (item.kind == MenuItemKind::Submenu) deepest = std::max(deepest, menu_depth(item.items));
  }
  return 1 + deepest;
}

bool check_menu(bridge::Arguments& args, const std::vector<MenuItemModel>& items) {
  if (count_menu_items(items) > limits::kMenuItems) {
    return args.fail("a menu holds at most " + std::to_string(limits::kMenuItems) + " items, submenus included");
  }
  if (menu_depth(items) > limits::kMenuDepth) {
    return args.fail("submenus nest deeper than " + std::to_string(limits::kMenuDepth) + " levels");
  }
  std::set<std::string_view> seen;
  std::string duplicate;
  collect_ids(items, seen, duplicate);
  if (!duplicate.empty()) return args.fail("the menu would hold two items with the id \"" + duplicate + "\"");
  return true;
}

// Items already read are discarded when a later one fails, so the caller gets the full list or
// nothing. Indexes in messages start at 0.
std::optional<std::vector<MenuItemModel>> read_menu_items(bridge::Arguments& args, const json::Array& items,
                                                          const std::string& where, const ImageLookup& images,
                                                          std::size_t depth) {
  std::vector<MenuItemModel> read;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto item = read_item(args, items[i], where + "[" + std::to_string(i) + "]", images, depth);
    if (!item) return std::nullopt;
    read.push_back(std::move(*item));
  }
  return read;
}

// A separator yields just id and kind. For other kinds a missing icon or accelerator appears as
// null, while members that do not apply to the kind are left out.
json::Value describe_menu_item(const MenuItemModel& item) {
  json::Object out;
  out.emplace("id", item.id.empty() ? json::Value() : json::Value(item.id));
  out.emplace("kind", kind_name(item.kind));
  if (item.kind == MenuItemKind::Separator) return out;
  out.emplace("text", item.text);
  out.emplace("enabled", item.enabled);
  // Reports only the size of the icon, not its pixels.
  out.emplace("icon", item.icon ? json::Value(json::Object{{"width", item.icon->width}, {"height", item.icon->height}})
                                : json::Value());
  if (item.kind == MenuItemKind::Check) out.emplace("checked", item.checked);
  if (item.kind == MenuItemKind::Submenu) {
    out.emplace("items", describe_menu_items(item.items));
  } else {
    out.emplace("accelerator", item.accelerator ? json::Value(item.accelerator->text()) : json::Value());
  }
  if (item.kind == MenuItemKind::Predefined) out.emplace("action", edit_action_name(item.action));
  return out;
}

json::Value describe_menu_items(const std::vector<MenuItemModel>& items) {
  json::Array all;
  for (const auto& item : items) all.push_back(describe_menu_item(item));
  return all;
}

std::vector<MenuItemModel> default_menu_items() {
  MenuItemModel edit;
  edit.kind = MenuItemKind::Submenu;
  edit.id = "edit";
  edit.text = "Edit";
  MenuItemModel separator;
  separator.kind = MenuItemKind::Separator;
  // The separator keeps its empty id, which the duplicate check passes over.
  edit.items = {predefined(EditAction::Undo), predefined(EditAction::Redo), separator,
                predefined(EditAction::Cut),  predefined(EditAction::Copy), predefined(EditAction::Paste),
                predefined(EditAction::SelectAll)};
  return {edit};
}

// Gives the same spelling that read_item accepts for "action".
std::string_view edit_action_name(EditAction action) { return facts_of(action).name; }

std::string menu_named(ResourceId id) { return "menu " + std::to_string(id); }

std::string quoted_item(const MenuItemModel& item) { return "item \"" + item.id + "\""; }

}  // namespace quillomar::commands
