// SPDX-License-Identifier: MIT
#include "commands/page_families.h"

#include <algorithm>

#include "bridge/page_access.h"
#include "commands/call_parts.h"
#include "commands/page_limits.h"

namespace quillomar::commands {
namespace {

// Serves page calls by command name and keeps the native menus and tray icons in step with the
// stored objects. serve notes which document the web view shows, runs the registered handler and
// settles the resolver from its Answer. Handlers reach objects through own, which matches the id
// against the calling page. When a document is replaced or its web view closes, release_pages
// takes its objects out of resources_ and release undoes each one natively. Events come back
// through menu_item_picked and tray_event, which find the object by id alone and deliver to its
// owner.
template <class T>
constexpr std::string_view kind_of() {
  if constexpr (std::is_same_v<T, ImageResource>) return "an image";
  if constexpr (std::is_same_v<T, MenuResource>) return "a menu";
  if constexpr (std::is_same_v<T, TrayResource>) return "a tray icon";
}

// The cases follow the order of alternatives in the Resource variant. Reordering them means
// changing this switch, the kind loop in release_pages and resource_kind_name together.
std::string_view with_article(const Resource& resource) {
  switch (resource.index()) {
    case 0: return "an image";
    case 1: return "a menu";
    default: return "a tray icon";
  }
}

// "resource 7" or "resource 7 in "items[0].icon"", as messages name an id.
std::string resource_named(const bridge::Arguments& args, std::string_view key, ResourceId id) {
  std::string text = "resource " + std::to_string(id);
  if (key != "rid") text += " in " + args.name(key);
  return text;
}

}  // namespace

PageFamilies::PageFamilies(const config::Context& context, Desktop& desktop, NativeObjects& objects,
                           paths::PathEnvironment env)
    : context_(context), desktop_(desktop), objects_(objects), env_(std::move(env)) {
  objects_.set_events(this);
}

// The backend was given a raw pointer to this object in the constructor, so it is cleared before
// the object goes.
PageFamilies::~PageFamilies() { objects_.set_events(nullptr); }

void PageFamilies::serve(std::string_view command, const CallSource& source, std::string_view arguments_json,
                         shell::Resolver& resolver) {
  const CallParts call = open_call(command, arguments_json, resolver);
  if (!call.arguments) return;
  const PageKey page{source.webview_label, source.document};
  // The first call of a document that was not announced shows that it is the one shown.
  is_shown(page);
  bridge::Arguments args(command, *call.arguments);
  const RegisteredCommand* registered = find_command(command);
  // A command registered with another handler type gives a null pointer here and ends as not
  // found, like an unknown name.
  const FamilyHandler* handler = registered ? std::get_if<FamilyHandler>(&registered->handler) : nullptr;
  Answer answer;
  if (handler) answer = (this->**handler)(FamilyCall{page, source, args});
  // This tests whether there is an answer, not its value: the empty json::Value from
  // resources_close still resolves the call.
  if (answer) {
    resolver.resolve(answer->dump());
  } else {
    resolver.reject(args.ok() ? bridge::not_found_text(command) : args.error());
  }
}

// Not a pure query: a document that is neither shown nor remembered as replaced becomes the shown
// one, which releases the objects of the one before. If B has replaced A, a late call from A
// answers false, while a first call from C opens C and drops what B made.
bool PageFamilies::is_shown(const PageKey& page) {
  auto shown = shown_.find(page.webview);
  if (shown != shown_.end() && shown->second == page.document) return true;
  if (std::find(replaced_.begin(), replaced_.end(), page) != replaced_.end()) return false;
  document_opened(page.webview, page.document);
  return true;
}

bool PageFamilies::require_shown(const PageKey& page, bridge::Arguments& args) {
  if (is_shown(page)) return true;
  return args.fail("the page that made this call is no longer shown");
}

void PageFamilies::document_opened(const std::string& webview, const std::string& document) {
  auto shown = shown_.find(webview);
  if (shown != shown_.end()) {
    // A repeated announcement, or one that follows the document's own first call, must stop here
    // so that nothing is disturbed.
    if (shown->second == document) return;
    // The old document has to be noted before its entry in shown_ is overwritten below.
    remember_replaced(PageKey{webview, shown->second});
  }
  // A document shown again (from the back-forward cache) made its objects anew.
  std::erase(replaced_, PageKey{webview, document});
  shown_[webview] = document;
  release_pages([&](const PageKey& page) { return page.webview == webview && page.document != document; });
}

void PageFamilies::remember_replaced(PageKey page) {
  // Enough to recognise late calls of documents that unload; older ones are long gone.
  constexpr std::size_t kRemembered = 64;
  replaced_.push_back(std::move(page));
  // The 65th entry pushes out the oldest, so the list stays bounded however often a web view
  // navigates.
  if (replaced_.size() > kRemembered) replaced_.pop_front();
}

void PageFamilies::webview_closed(const std::string& webview) {
  auto shown = shown_.find(webview);
  if (shown != shown_.end()) {
    // Without this, a late call from the closed page would look like a new document to is_shown
    // and be recorded as shown again.
    remember_replaced(PageKey{webview, shown->second});
    shown_.erase(shown);
  }
  release_pages([&](const PageKey& page) { return page.webview == webview; });
}

void PageFamilies::release_pages(const std::function<bool(const PageKey&)>& match) {
  std::erase_if(listeners_, [&](const auto& entry) { return match(entry.second.page); });
  // Everything is taken out of the table first, so release works on objects that no lookup can
  // find any more.
  auto taken = resources_.take_all(match);
  // Tray icons before the menus they show, menus before images.
  for (std::size_t kind : {2, 1, 0}) {
    for (auto& [id, resource] : taken) {
      // release reads the owner only when the page remains, so an empty key is enough here.
      if (resource.index() == kind) release(id, resource, PageKey{}, false);
    }
  }
}

void PageFamilies::release(ResourceId id, Resource& resource, const PageKey& owner, bool page_remains) {
  double handler = 0;
  if (auto* tray = std::get_if<TrayResource>(&resource)) {
    objects_.remove_tray(id);
    handler = tray->handler;
  } else if (auto* menu = std::get_if<MenuResource>(&resource)) {
    // While the page lives on, its tray icons may still show this menu and must let go of it
    // before it is removed. When the page goes, release_pages has already removed those icons.
    if (page_remains) {
      for (ResourceId other : resources_.owned_by(owner)) {
        auto* user = std::get_if<TrayResource>(resources_.find(owner, other));
        if (user && user->tray.menu == id) {
          user->tray.menu.reset();
          objects_.set_tray(other, user->tray);
        }
      }
    }
    bool shown_as_bar = app_menu_ == id;
    if (app_menu_ == id) app_menu_.reset();
    // Uses |= so that the result for the application menu is kept. One menu can be the bar of
    // several windows and of the application at once.
    shown_as_bar |= std::erase_if(window_menus_, [&](const auto& entry) { return entry.second == id; }) > 0;
    // The bars are set again before the menu is removed, so that no window is left showing a menu
    // that is gone.
    if (shown_as_bar) show_menu_bars();
    objects_.remove_menu(id);
    handler = menu->handler;
  }
  // A handler of 0 means none, which is also what images leave here.
  if (page_remains && handler) objects_.forget_handler(owner, handler);
}

// Sets every window anew, its own menu first and the application's otherwise. With app_menu_ 3 and
// menu 5 installed for "main", "main" gets 5 and the others 3; once 5 is closed, all get 3.
void PageFamilies::show_menu_bars() {
  for (const std::string& window : desktop_.window_labels()) {
    auto own_menu = window_menus_.find(window);
    objects_.set_menu_bar(window, own_menu != window_menus_.end() ? std::optional(own_menu->second) : app_menu_);
  }
}

template <class T>
T* PageFamilies::own(const PageKey& page, bridge::Arguments& args, std::string_view key) {
  auto id = args.id(key);
  if (!id) return nullptr;
  return own<T>(page, args, key, *id);
}

template <class T>
T* PageFamilies::own(const PageKey& page, bridge::Arguments& args, std::string_view key, ResourceId id) {
  Resource* resource = resources_.find(page, id);
  if (!resource) {
    args.fail(resource_named(args, key, id) + " not found");
    return nullptr;
  }
  // A wrong type leaves typed null and records, for example, "resource 7 is a menu, not an image";
  // the null is then returned below.
  T* typed = std::get_if<T>(resource);
  if (!typed) {
    args.fail(resource_named(args, key, id) + " is " + std::string(with_article(*resource)) + ", not " +
              std::string(kind_of<T>()));
  }
  return typed;
}

// The templates are defined in this source file, so other source files that call own link against
// these instantiations. A new resource type needs one line for each overload.
template ImageResource* PageFamilies::own<ImageResource>(const PageKey&, bridge::Arguments&, std::string_view);
template MenuResource* PageFamilies::own<MenuResource>(const PageKey&, bridge::Arguments&, std::string_view);
template TrayResource* PageFamilies::own<TrayResource>(const PageKey&, bridge::Arguments&, std::string_view);
template ImageResource* PageFamilies::own<ImageResource>(const PageKey&, bridge::Arguments&, std::string_view, ResourceId);
template MenuResource* PageFamilies::own<MenuResource>(const PageKey&, bridge::Arguments&, std::string_view, ResourceId);
template TrayResource* PageFamilies::own<TrayResource>(const PageKey&, bridge::Arguments&, std::string_view, ResourceId);

bool PageFamilies::within_budget(const PageKey& page, bridge::Arguments& args, const Resource& candidate,
                                 std::optional<ResourceId> in_place_of) {
  // Exactly kPageBytes still passes. in_place_of leaves out the resource that candidate replaces,
  // so a changed menu is not counted twice.
  if (resources_.bytes(page, &candidate, in_place_of) <= limits::kPageBytes) return true;
  return args.fail("the page's objects would take more than " + std::to_string(limits::kPageBytes) + " bytes (" +
                   std::to_string(limits::kPageBytes / (1024 * 1024)) + " MiB); close some with resources.close");
}

PageFamilies::Answer PageFamilies::add_resource(const PageKey& page, bridge::Arguments& args, Resource resource) {
  // A page already at the count limit skips the budget check, so that add reports the count as the
  // problem rather than the bytes.
  if (resources_.count(page) < limits::kResourcesPerPage && !within_budget(page, args, resource)) return std::nullopt;
  auto id = resources_.add(page, std::move(resource));
  if (!id) {
    args.fail(id.error().description);
    return std::nullopt;
  }
  return json::Value(double(id.value()));
}

ImageLookup PageFamilies::image_lookup(const PageKey& page) {
  // The page is captured by value but this by pointer, so the lookup must not outlive the
  // PageFamilies. A null image means that own has recorded the problem.
  return [this, page](bridge::Arguments& args, std::string_view key, ResourceId id) -> SharedImage {
    auto* image = own<ImageResource>(page, args, key, id);
    return image ? image->image : nullptr;
  };
}

PageFamilies::Answer PageFamilies::resources_close(const FamilyCall& call) {
  const PageKey& page = call.page;
  bridge::Arguments& args = call.args;
  auto id = args.id("rid");
  if (!id) return std::nullopt;
  // Taken out before release, so the object is already missing from the owner's list when release
  // walks it.
  auto resource = resources_.take(page, *id);
  if (!resource) {
    args.fail("resource " + std::to_string(*id) + " not found");
    return std::nullopt;
  }
  release(*id, *resource, page, true);
  return json::Value();
}

void PageFamilies::menu_item_picked(ResourceId menu, const std::string& item, std::optional<bool> checked) {
  auto found = resources_.find_any(menu);
  // An event may arrive after its menu was closed; it is then dropped.
  if (!found) return;
  const PageKey owner = found->first;
  auto* resource = std::get_if<MenuResource>(found->second);
  if (!resource) return;
  MenuItemModel* picked = find_menu_item(resource->menu.items, item);
  if (!picked) return;
  json::Object event{{"rid", double(menu)}, {"item", item}};
  if (picked->kind == MenuItemKind::Check) {
    // The stored state is updated before the event is built, so both agree. Without a reported
    // state, the event carries the stored one.
    if (checked) picked->checked = *checked;
    event.emplace("checked", picked->checked);
  }
  // Runs whether or not the page set a handler, since the edit action does not depend on one.
  if (picked->kind == MenuItemKind::Predefined) objects_.trigger_edit_action(owner.webview, picked->action);
  if (resource->handler) objects_.deliver(owner, resource->handler, json::Value(std::move(event)).dump());
}

void PageFamilies::tray_event(ResourceId tray, const shell::TrayEvent& event) {
  auto found = resources_.find_any(tray);
  if (!found) return;
  auto* resource = std::get_if<TrayResource>(found->second);
  if (!resource || !resource->handler) return;
  // Both tables are indexed by the enum's numeric value, so the names must follow the enumerators'
  // order and cover each of them.
  static constexpr std::string_view kKinds[] = {"Click", "DoubleClick", "Enter", "Move", "Leave"};
  static constexpr std::string_view kButtons[] = {"Left", "Right", "Middle"};
  json::Value rect;
  const shell::Rect& icon = event.icon_rect;
  // An icon rectangle without a positive width and height leaves rect as an empty value instead of
  // sending zeros.
  if (icon.size.width > 0 && icon.size.height > 0) {
    rect = json::Object{{"position", json::Object{{"x", icon.position.x}, {"y", icon.position.y}}},
                        {"size", json::Object{{"width", icon.size.width}, {"height", icon.size.height}}}};
  }
  json::Object delivery{{"rid", double(tray)},
                        {"id", resource->tray.id},
                        {"type", kKinds[int(event.kind)]},
                        {"button", kButtons[int(event.button)]},
                        {"position", json::Object{{"x", event.position.x}, {"y", event.position.y}}},
                        {"rect", std::move(rect)}};
  objects_.deliver(found->first, resource->handler, json::Value(std::move(delivery)).dump());
}

}  // namespace quillomar::commands
