// SPDX-License-Identifier: MIT
// The tray family: tray icons of a page, each beside (never instead of) the program's own, with an
// image, tooltip, menu and visibility; their clicks reach the page's handler.
#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::shell {
namespace {

json::Value rect_value(const Rect& rect) {
  return json::Object{{"position", json::Object{{"x", rect.position.x}, {"y", rect.position.y}}},
                      {"size", json::Object{{"width", rect.size.width}, {"height", rect.size.height}}}};
}

}  // namespace

PageFamilies::Answer PageFamilies::serve_tray(std::string_view name, const PageKey& page, Arguments& args) {
  // Reads the image and menu members into tray; the members are optional (null: none) unless required.
  auto read_icon = [&](TrayModel& tray) {
    if (auto icon = args.optional_id("icon")) {
      if (auto* image = own<ImageResource>(page, args, "icon", *icon)) tray.icon = image->image;
    } else if (args.ok()) {
      tray.icon.reset();
    }
  };
  auto read_menu = [&](TrayModel& tray) {
    if (auto menu = args.optional_id("menu")) {
      if (own<MenuResource>(page, args, "menu", *menu)) tray.menu = *menu;
    } else if (args.ok()) {
      tray.menu.reset();
    }
  };
  auto read_directory = [&](TrayModel& tray) {
    tray.icon_directory = args.optional_text("directory", limits::kPathBytes);
    if (tray.icon_directory && !paths::is_absolute(*tray.icon_directory)) {
      args.fail(args.name("directory") + " must be an absolute path");
    }
  };
  auto own_trays = [&] {
    std::vector<std::pair<ResourceId, TrayResource*>> trays;
    for (ResourceId id : resources_.owned_by(page)) {
      if (auto* tray = std::get_if<TrayResource>(resources_.find(page, id))) trays.emplace_back(id, tray);
    }
    return trays;
  };

  if (name == "create") {
    TrayResource made;
    made.handler = args.handler();
    if (auto id = args.optional_text("id", limits::kIdBytes)) made.tray.id = *id;
    read_icon(made.tray);
    read_menu(made.tray);
    made.tray.tooltip = args.optional_text("tooltip", limits::kTextBytes).value_or("");
    made.tray.title = args.optional_text("title", limits::kTextBytes).value_or("");
    made.tray.visible = args.optional_flag("visible").value_or(true);
    made.tray.menu_on_left_click = args.optional_flag("menu_on_left_click").value_or(true);
    made.tray.icon_as_template = args.optional_flag("icon_as_template").value_or(false);
    if (args.has("icon_directory")) {
      made.tray.icon_directory = args.text("icon_directory", limits::kPathBytes);
      if (made.tray.icon_directory && !paths::is_absolute(*made.tray.icon_directory)) {
        args.fail(args.name("icon_directory") + " must be an absolute path");
      }
    }
    if (!args.ok() || !require_shown(page, args)) return std::nullopt;
    auto trays = own_trays();
    if (trays.size() >= limits::kTrayIconsPerPage) {
      args.fail("a page holds at most " + std::to_string(limits::kTrayIconsPerPage) + " tray icons");
      return std::nullopt;
    }
    if (!made.tray.id.empty()) {
      for (const auto& [id, tray] : trays) {
        if (tray->tray.id == made.tray.id) {
          args.fail("the page has a tray icon with the id \"" + made.tray.id + "\" already (resource " +
                    std::to_string(id) + ")");
          return std::nullopt;
        }
      }
    }
    auto answer = add_resource(page, args, std::move(made));
    if (!answer) return std::nullopt;
    const ResourceId id = ResourceId(*answer->as_number());
    auto* tray = std::get_if<TrayResource>(resources_.find(page, id));
    if (tray->tray.id.empty()) tray->tray.id = std::to_string(id);
    objects_.set_tray(id, tray->tray);
    return answer;
  }
  if (name == "find") {
    auto wanted = args.text("id", limits::kIdBytes);
    if (!wanted) return std::nullopt;
    for (const auto& [id, tray] : own_trays()) {
      if (tray->tray.id == *wanted) return json::Value(double(id));
    }
    return json::Value();
  }

  auto* tray = own<TrayResource>(page, args, "rid");
  if (!tray) return std::nullopt;
  const ResourceId id = *args.id("rid");
  if (name == "remove") {
    auto taken = resources_.take(page, id);
    release(id, *taken, page, true);
    return json::Value();
  }
  if (name == "rect") {
    auto rect = objects_.tray_rect(id);
    return rect ? rect_value(*rect) : json::Value();
  }

  TrayModel changed = tray->tray;
  if (name == "set_icon") {
    if (args.require("icon")) read_icon(changed);
  } else if (name == "set_menu") {
    if (args.require("menu")) read_menu(changed);
  } else if (name == "set_tooltip") {
    if (args.require("tooltip")) changed.tooltip = args.optional_text("tooltip", limits::kTextBytes).value_or("");
  } else if (name == "set_title") {
    if (args.require("title")) changed.title = args.optional_text("title", limits::kTextBytes).value_or("");
  } else if (name == "set_visible") {
    changed.visible = args.flag("visible").value_or(changed.visible);
  } else if (name == "set_icon_as_template") {
    changed.icon_as_template = args.flag("as_template").value_or(changed.icon_as_template);
  } else if (name == "set_menu_on_left_click") {
    changed.menu_on_left_click = args.flag("on_left_click").value_or(changed.menu_on_left_click);
  } else if (name == "set_icon_directory") {
    if (args.require("directory")) read_directory(changed);
  } else {
    return std::nullopt;
  }
  if (!args.ok()) return std::nullopt;
  tray->tray = std::move(changed);
  objects_.set_tray(id, tray->tray);
  return json::Value();
}

}  // namespace quillomar::shell
