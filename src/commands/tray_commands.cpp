// SPDX-License-Identifier: MIT
// The tray family: tray icons of a page, each beside (never instead of) the program's own, with an
// image, tooltip, menu and visibility; their clicks reach the page's handler.
#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::commands {
namespace {

// Carries out a page's tray commands on TrayModel values held in resources_. tray_create reads all
// arguments into a new TrayResource, stores it and hands its model to objects_.set_tray; the
// tray_set commands go through change_tray, which edits a copy and then stores and shows it.
// Commands that take a "rid" first look it up with own, for the calling page. Argument problems
// gather in call.args, and a command that gives up answers std::nullopt.
json::Value rect_value(const shell::Rect& rect) {
  return json::Object{{"position", json::Object{{"x", rect.position.x}, {"y", rect.position.y}}},
                      {"size", json::Object{{"width", rect.size.width}, {"height", rect.size.height}}}};
}

// The member key as an absolute directory; records the problem when it is not one.
std::optional<std::string> absolute_directory(bridge::Arguments& args, std::string_view key) {
  auto directory = args.text(key, limits::kPathBytes);
  // A relative path is recorded as a problem but still returned, so the caller must check
  // args.ok() before it uses the result.
  if (directory && !paths::is_absolute(*directory)) args.fail(args.name(key) + " must be an absolute path");
  return directory;
}

}  // namespace

// There are three outcomes: an id that own accepts sets the icon, no id with sound arguments
// clears it, and a problem leaves it as it was. The model takes the image itself, whereas
// read_tray_menu stores only the menu's id.
void PageFamilies::read_tray_icon(const FamilyCall& call, TrayModel& tray) {
  if (auto icon = call.args.optional_id("icon")) {
    if (auto* image = own<ImageResource>(call.page, call.args, "icon", *icon)) tray.icon = image->image;
  } else if (call.args.ok()) {
    tray.icon.reset();
  }
}

void PageFamilies::read_tray_menu(const FamilyCall& call, TrayModel& tray) {
  if (auto menu = call.args.optional_id("menu")) {
    if (own<MenuResource>(call.page, call.args, "menu", *menu)) tray.menu = *menu;
  } else if (call.args.ok()) {
    tray.menu.reset();
  }
}

std::vector<std::pair<ResourceId, TrayResource*>> PageFamilies::own_trays(const PageKey& page) {
  std::vector<std::pair<ResourceId, TrayResource*>> trays;
  for (ResourceId id : resources_.owned_by(page)) {
    // get_if gives null for a resource of another kind, and for a null pointer too. The pointers
    // collected here lead into resources_, so use them before the table changes.
    if (auto* tray = std::get_if<TrayResource>(resources_.find(page, id))) trays.emplace_back(id, tray);
  }
  return trays;
}

PageFamilies::Answer PageFamilies::tray_create(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  TrayResource made;
  made.handler = args.handler();
  if (auto id = args.optional_text("id", limits::kIdBytes)) made.tray.id = *id;
  read_tray_icon(call, made.tray);
  read_tray_menu(call, made.tray);
  made.tray.tooltip = args.optional_text("tooltip", limits::kTextBytes).value_or("");
  made.tray.title = args.optional_text("title", limits::kTextBytes).value_or("");
  made.tray.visible = args.optional_flag("visible").value_or(true);
  made.tray.menu_on_left_click = args.optional_flag("menu_on_left_click").value_or(true);
  made.tray.icon_as_template = args.optional_flag("icon_as_template").value_or(false);
  if (args.has("icon_directory")) made.tray.icon_directory = absolute_directory(args, "icon_directory");
  // The reads above only record their problems, so this one check covers them all. Nothing has
  // been stored or shown up to here, and returning leaves no trace.
  if (!args.ok() || !require_shown(call.page, args)) return std::nullopt;
  auto trays = own_trays(call.page);
  // The count is taken before the new icon is added, hence >=: the page can reach the limit but
  // not pass it.
  if (trays.size() >= limits::kTrayIconsPerPage) {
    args.fail("a page holds at most " + std::to_string(limits::kTrayIconsPerPage) + " tray icons");
    return std::nullopt;
  }
  // An empty id is not compared, because it is replaced by the resource number further down.
  if (!made.tray.id.empty()) {
    for (const auto& [id, tray] : trays) {
      if (tray->tray.id == made.tray.id) {
        args.fail("the page has a tray icon with the id \"" + made.tray.id + "\" already (resource " +
                  std::to_string(id) + ")");
        return std::nullopt;
      }
    }
  }
  auto answer = add_resource(call.page, args, std::move(made));
  if (!answer) return std::nullopt;
  const ResourceId id = ResourceId(*answer->as_number());
  // made has been moved from, so the stored tray has to be looked up again by its new id.
  auto* tray = std::get_if<TrayResource>(resources_.find(call.page, id));
  // A tray without an id of its own takes its resource number, so resource 7 becomes "7". This
  // precedes set_tray so that the model handed over carries the id.
  if (tray->tray.id.empty()) tray->tray.id = std::to_string(id);
  objects_.set_tray(id, tray->tray);
  return answer;
}

PageFamilies::Answer PageFamilies::tray_find(const FamilyCall& call) {
  auto wanted = call.args.text("id", limits::kIdBytes);
  if (!wanted) return std::nullopt;
  for (const auto& [id, tray] : own_trays(call.page)) {
    if (tray->tray.id == *wanted) return json::Value(double(id));
  }
  // No match is an ordinary answer with an empty value, not a recorded problem.
  return json::Value();
}

PageFamilies::Answer PageFamilies::tray_remove(const FamilyCall& call) {
  // This check comes first because the lines below dereference the id and the taken resource
  // without testing them.
  if (!own<TrayResource>(call.page, call.args, "rid")) return std::nullopt;
  const ResourceId id = *call.args.id("rid");
  // The resource leaves the table before release gets it, so later lookups by this id no longer
  // find the tray.
  auto taken = resources_.take(call.page, id);
  release(id, *taken, call.page, true);
  return json::Value();
}

PageFamilies::Answer PageFamilies::tray_rect(const FamilyCall& call) {
  if (!own<TrayResource>(call.page, call.args, "rid")) return std::nullopt;
  auto rect = objects_.tray_rect(*call.args.id("rid"));
  // Having no rectangle is not a failure: the page gets an empty value.
  return rect ? rect_value(*rect) : json::Value();
}

PageFamilies::Answer PageFamilies::change_tray(const FamilyCall& call,
                                               const std::function<void(TrayModel& changed)>& change) {
  auto* tray = own<TrayResource>(call.page, call.args, "rid");
  if (!tray) return std::nullopt;
  // The change works on a copy. If it records a problem, such as a relative icon directory, the
  // stored model and the shown icon both stay as they were.
  TrayModel changed = tray->tray;
  change(changed);
  if (!call.args.ok()) return std::nullopt;
  tray->tray = std::move(changed);
  // Hands over the whole model, not just the changed member, so each setter needs to touch only
  // its own field.
  objects_.set_tray(*call.args.id("rid"), tray->tray);
  return json::Value();
}

PageFamilies::Answer PageFamilies::tray_set_icon(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    // read_tray_icon alone would take an absent "icon" as a wish to clear it, as it does in
    // tray_create; require comes first to rule that out.
    if (call.args.require("icon")) read_tray_icon(call, changed);
  });
}

PageFamilies::Answer PageFamilies::tray_set_menu(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    if (call.args.require("menu")) read_tray_menu(call, changed);
  });
}

PageFamilies::Answer PageFamilies::tray_set_tooltip(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    if (call.args.require("tooltip")) {
      // A member present without a text clears the tooltip to "".
      changed.tooltip = call.args.optional_text("tooltip", limits::kTextBytes).value_or("");
    }
  });
}

PageFamilies::Answer PageFamilies::tray_set_title(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    if (call.args.require("title")) changed.title = call.args.optional_text("title", limits::kTextBytes).value_or("");
  });
}

PageFamilies::Answer PageFamilies::tray_set_visible(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    // When no flag can be read, the copy keeps its present value.
    changed.visible = call.args.flag("visible").value_or(changed.visible);
  });
}

PageFamilies::Answer PageFamilies::tray_set_icon_as_template(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    changed.icon_as_template = call.args.flag("as_template").value_or(changed.icon_as_template);
  });
}

PageFamilies::Answer PageFamilies::tray_set_menu_on_left_click(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    changed.menu_on_left_click = call.args.flag("on_left_click").value_or(changed.menu_on_left_click);
  });
}

PageFamilies::Answer PageFamilies::tray_set_icon_directory(const FamilyCall& call) {
  return change_tray(call, [&](TrayModel& changed) {
    if (call.args.require("directory")) {
      changed.icon_directory = call.args.optional_text("directory", limits::kPathBytes);
      // A directory without a value clears the setting, so only a present one is tested. Assigning
      // before the test is harmless, because change_tray drops the copy once a problem is
      // recorded.
      if (changed.icon_directory && !paths::is_absolute(*changed.icon_directory)) {
        call.args.fail(call.args.name("directory") + " must be an absolute path");
      }
    }
  });
}

}  // namespace quillomar::commands
