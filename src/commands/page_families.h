// SPDX-License-Identifier: MIT
// The shell's command families path, event, image, menu, tray and resources, for pages that the
// access rules let through. Arguments are checked and every page object's state is kept here, in
// plain C++; the desktop backend (NativeObjects) only shows the real menus and tray icons.
//
// Pages own what they make: images, menus and tray icons (resources, under numeric ids) and event
// listeners. A page reaches only its own, and all of them go when its web view shows another
// document or its page goes away. A call with a wrong argument is refused with a message that
// names it, and changes nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/call_arguments.h"
#include "commands/command_registry.h"
#include "commands/core_commands.h"
#include "commands/native_objects.h"
#include "commands/page_resources.h"
#include "commands/path_functions.h"
#include "config/context.h"
#include "shell/shell.h"

namespace quillomar::commands {

// Event names: 1 to limits::kEventNameBytes letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

// One call as a handler of PageFamilies sees it; a handler that refuses it records why in args.
struct FamilyCall {
  const PageKey& page;
  const CallSource& source;
  bridge::Arguments& args;
};

// Event-loop thread only.
class PageFamilies : public NativeObjects::Events {
 public:
  // context, desktop and objects must outlive the families; env gives the base directories.
  PageFamilies(const config::Context& context, Desktop& desktop, NativeObjects& objects, paths::PathEnvironment env);
  ~PageFamilies() override;
  PageFamilies(const PageFamilies&) = delete;
  PageFamilies& operator=(const PageFamilies&) = delete;

  // Answers one call of "family.command" that passed the access rules, through resolver.
  void serve(std::string_view command, const CallSource& source, std::string_view arguments_json, shell::Resolver& resolver);

  // The web view now shows this document: the objects and listeners of its earlier documents go.
  // Calls from a document that was replaced may still read, but make nothing new.
  void document_opened(const std::string& webview, const std::string& document);
  // The web view's page is gone: all of its documents' objects and listeners go.
  void webview_closed(const std::string& webview);

  void menu_item_picked(ResourceId menu, const std::string& item, std::optional<bool> checked) override;
  void tray_event(ResourceId tray, const shell::TrayEvent& event) override;

 private:
  using Answer = std::optional<json::Value>;  // nothing: refused with the Arguments' problem

  // Whether the calling document is the one its web view shows; a document not seen before
  // becomes the shown one.
  bool is_shown(const PageKey& page);
  bool require_shown(const PageKey& page, bridge::Arguments& args);

  friend std::span<const RegisteredCommand> command_registry();

  Answer path_resolve_directory(const FamilyCall& call);
  Answer path_resolve(const FamilyCall& call);
  Answer path_join(const FamilyCall& call);
  Answer path_normalize(const FamilyCall& call);
  Answer path_dirname(const FamilyCall& call);
  Answer path_extname(const FamilyCall& call);
  Answer path_basename(const FamilyCall& call);
  Answer path_is_absolute(const FamilyCall& call);

  Answer event_listen(const FamilyCall& call);
  Answer event_unlisten(const FamilyCall& call);
  Answer event_emit(const FamilyCall& call);
  Answer event_emit_to(const FamilyCall& call);
  Answer emit_event(const FamilyCall& call, bool to_one_window);

  Answer image_create(const FamilyCall& call);
  Answer image_from_bytes(const FamilyCall& call);
  Answer image_from_path(const FamilyCall& call);
  Answer image_rgba(const FamilyCall& call);
  Answer image_size(const FamilyCall& call);
  Answer decode_image(const FamilyCall& call, const std::optional<std::vector<std::uint8_t>>& data);
  Answer add_image(const FamilyCall& call, config::RgbaImage image);

  Answer menu_create(const FamilyCall& call);
  Answer menu_create_default(const FamilyCall& call);
  Answer menu_append_items(const FamilyCall& call);
  Answer menu_prepend_items(const FamilyCall& call);
  Answer menu_insert_items(const FamilyCall& call);
  Answer menu_remove_item(const FamilyCall& call);
  Answer menu_remove_item_at(const FamilyCall& call);
  Answer menu_list_items(const FamilyCall& call);
  Answer menu_find_item(const FamilyCall& call);
  Answer menu_pop_up(const FamilyCall& call);
  Answer menu_install_for_app(const FamilyCall& call);
  Answer menu_install_for_window(const FamilyCall& call);
  Answer menu_install_as_window_list(const FamilyCall& call);
  Answer menu_install_as_help(const FamilyCall& call);
  Answer menu_item_text(const FamilyCall& call);
  Answer menu_set_item_text(const FamilyCall& call);
  Answer menu_item_enabled(const FamilyCall& call);
  Answer menu_set_item_enabled(const FamilyCall& call);
  Answer menu_item_checked(const FamilyCall& call);
  Answer menu_set_item_checked(const FamilyCall& call);
  Answer menu_set_item_accelerator(const FamilyCall& call);
  Answer menu_set_item_icon(const FamilyCall& call);
  enum class ItemsAt { End, Start, Position };
  Answer make_menu(const FamilyCall& call, bool default_items);
  Answer add_menu_items(const FamilyCall& call, ItemsAt where);
  Answer install_menu(const FamilyCall& call, bool for_app);
  Answer uninstall_menu(const FamilyCall& call, bool for_app);
  Answer install_submenu_role(const FamilyCall& call, std::string MenuModel::*role);
  // Changes a copy of the calling page's menu named by "rid" with change (which records the problem
  // and answers false when it refuses), then puts the copy in place and shows it.
  using MenuChange = std::function<bool(const MenuResource& menu, ResourceId id, MenuModel& changed)>;
  Answer change_menu(const FamilyCall& call, const MenuChange& change);
  // The calling page's menu named by "rid", with its id, or nullptr with the problem recorded.
  MenuResource* menu_of(const FamilyCall& call, ResourceId& id);
  // The menu item named by "item" in the menu named by "rid", or nullptr with the problem recorded.
  MenuItemModel* menu_item_of(const FamilyCall& call, MenuResource*& menu, ResourceId& id);
  MenuItemModel* menu_item_of(const FamilyCall& call);
  // Changes the item with change (which records the problem and answers false when it refuses)
  // and shows the menu, when the page stays within its byte budget.
  Answer change_menu_item(const FamilyCall& call,
                          const std::function<bool(const MenuItemModel& item, MenuItemModel& changed)>& change);

  Answer tray_create(const FamilyCall& call);
  Answer tray_find(const FamilyCall& call);
  Answer tray_remove(const FamilyCall& call);
  Answer tray_rect(const FamilyCall& call);
  Answer tray_set_icon(const FamilyCall& call);
  Answer tray_set_menu(const FamilyCall& call);
  Answer tray_set_tooltip(const FamilyCall& call);
  Answer tray_set_title(const FamilyCall& call);
  Answer tray_set_visible(const FamilyCall& call);
  Answer tray_set_icon_as_template(const FamilyCall& call);
  Answer tray_set_menu_on_left_click(const FamilyCall& call);
  Answer tray_set_icon_directory(const FamilyCall& call);
  // Changes the calling page's tray icon named by "rid" with change, unless the arguments are wrong.
  Answer change_tray(const FamilyCall& call, const std::function<void(TrayModel& changed)>& change);
  // Reads the members "icon" and "menu" (null: none) into tray.
  void read_tray_icon(const FamilyCall& call, TrayModel& tray);
  void read_tray_menu(const FamilyCall& call, TrayModel& tray);
  std::vector<std::pair<ResourceId, TrayResource*>> own_trays(const PageKey& page);

  Answer resources_close(const FamilyCall& call);

  // The page's resource of type T named by the member key, or nullptr with the problem recorded.
  template <class T>
  T* own(const PageKey& page, bridge::Arguments& args, std::string_view key);
  template <class T>
  T* own(const PageKey& page, bridge::Arguments& args, std::string_view key, ResourceId id);
  Answer add_resource(const PageKey& page, bridge::Arguments& args, Resource resource);
  // Whether the page's resources stay within limits::kPageBytes with candidate added (or in place
  // of the resource in_place_of); records the problem when not.
  bool within_budget(const PageKey& page, bridge::Arguments& args, const Resource& candidate,
                     std::optional<ResourceId> in_place_of = std::nullopt);
  ImageLookup image_lookup(const PageKey& page);

  // Frees one resource (already taken out of the table) and what shows it.
  void release(ResourceId id, Resource& resource, const PageKey& owner, bool page_remains);
  void release_pages(const std::function<bool(const PageKey&)>& match);
  void show_menu_bars();

  const config::Context& context_;
  Desktop& desktop_;
  NativeObjects& objects_;
  paths::PathEnvironment env_;
  PageResources resources_;

  struct Listener {
    PageKey page;
    std::string window;
    std::string event;
    double handler = 0;
  };
  std::map<std::uint64_t, Listener> listeners_;
  std::uint64_t next_listener_ = 1;

  // The document each web view shows, and the last documents it showed before, oldest first.
  std::map<std::string, std::string, std::less<>> shown_;
  std::deque<PageKey> replaced_;
  void remember_replaced(PageKey page);

  // Menus installed as a window's menu bar and as the application's (shown in every window that
  // has none of its own).
  std::map<std::string, ResourceId, std::less<>> window_menus_;
  std::optional<ResourceId> app_menu_;
};

}  // namespace quillomar::commands
