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

#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "config/context.h"
#include "bridge/call_arguments.h"
#include "commands/core_commands.h"
#include "commands/native_objects.h"
#include "commands/page_resources.h"
#include "commands/path_functions.h"
#include "shell/shell.h"

namespace quillomar::shell {

// Event names: 1 to limits::kEventNameBytes letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

// Event-loop thread only.
class PageFamilies : public NativeObjects::Events {
 public:
  // context, desktop and objects must outlive the families; env gives the base directories.
  PageFamilies(const config::Context& context, Desktop& desktop, NativeObjects& objects, paths::PathEnvironment env);
  ~PageFamilies() override;
  PageFamilies(const PageFamilies&) = delete;
  PageFamilies& operator=(const PageFamilies&) = delete;

  // Whether family is one of the six served here.
  static bool serves(std::string_view family);

  // Answers one call of "family.command" that passed the access rules, through resolver.
  void serve(std::string_view command, const CallSource& source, std::string_view arguments_json, Resolver& resolver);

  // The web view now shows this document: the objects and listeners of its earlier documents go.
  // Calls from a document that was replaced may still read, but make nothing new.
  void document_opened(const std::string& webview, const std::string& document);
  // The web view's page is gone: all of its documents' objects and listeners go.
  void webview_closed(const std::string& webview);

  void menu_item_picked(ResourceId menu, const std::string& item, std::optional<bool> checked) override;
  void tray_event(ResourceId tray, const TrayEvent& event) override;

 private:
  using Answer = std::optional<json::Value>;  // nothing: refused with the Arguments' problem

  // Whether the calling document is the one its web view shows; a document not seen before
  // becomes the shown one.
  bool is_shown(const PageKey& page);
  bool require_shown(const PageKey& page, Arguments& args);

  Answer serve_path(std::string_view name, Arguments& args);
  Answer serve_event(std::string_view name, const PageKey& page, const CallSource& source, Arguments& args);
  Answer serve_image(std::string_view name, const PageKey& page, Arguments& args);
  Answer serve_menu(std::string_view name, const PageKey& page, const CallSource& source, Arguments& args);
  Answer serve_menu_item(std::string_view name, MenuResource& menu, ResourceId id, const PageKey& page,
                         Arguments& args);
  Answer serve_tray(std::string_view name, const PageKey& page, Arguments& args);
  Answer serve_resources(std::string_view name, const PageKey& page, Arguments& args);

  // The page's resource of type T named by the member key, or nullptr with the problem recorded.
  template <class T>
  T* own(const PageKey& page, Arguments& args, std::string_view key);
  template <class T>
  T* own(const PageKey& page, Arguments& args, std::string_view key, ResourceId id);
  Answer add_resource(const PageKey& page, Arguments& args, Resource resource);
  // Whether the page's resources stay within limits::kPageBytes with candidate added (or in place
  // of the resource in_place_of); records the problem when not.
  bool within_budget(const PageKey& page, Arguments& args, const Resource& candidate,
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

}  // namespace quillomar::shell
