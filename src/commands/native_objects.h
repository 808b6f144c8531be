// SPDX-License-Identifier: MIT
// What the desktop backend does for the objects that pages create (menus, tray icons, images) and
// for the events that pages listen to. The shell keeps every object's state and checks every
// request before it asks the backend; the backend only makes the real objects look like that.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/core_commands.h"
#include "commands/menu_model.h"
#include "config/context.h"
#include "shell/geometry.h"

namespace quillomar::commands {

// One document shown in a web view: the page that owns objects and listeners. document is the
// tag that the bridge script picks for each new document.
struct PageKey {
  std::string webview;
  std::string document;
  auto operator<=>(const PageKey&) const = default;
};

struct TrayModel {
  std::string id;                         // the page's name for it, for tray.find
  SharedImage icon;                       // none: the application's icon
  std::string tooltip;
  std::string title;  // shown beside the icon on desktops that do that; not on this one
  std::optional<ResourceId> menu;
  bool visible = true;
  bool menu_on_left_click = true;  // the menu opens on a right click always, on a left click too
  bool icon_as_template = false;   // used by desktops that recolour template icons; not this one
  std::optional<std::string> icon_directory;  // where a desktop keeps icon files; not used here
};

// Event-loop thread only, in both directions.
class NativeObjects {
 public:
  // What the backend reports back to the shell.
  class Events {
   public:
    virtual ~Events() = default;
    // The user picked an item of a menu shown by set_menu (in a popup, a menu bar or a tray
    // icon's menu); checked is the check item's new state, flipped already.
    virtual void menu_item_picked(ResourceId menu, const std::string& item, std::optional<bool> checked) = 0;
    // A click on a tray icon made by set_tray (the program's own tray events, shell/program_tray.h); an
    // empty icon_rect means the desktop does not tell where the icon is.
    virtual void tray_event(ResourceId tray, const shell::TrayEvent& event) = 0;
  };

  virtual ~NativeObjects() = default;
  virtual void set_events(Events* events) = 0;

  // Decodes image data (PNG, JPEG, ICO, …) whose sides are at most max_side pixels; an Error
  // says why not, without decoding an image that is too large.
  virtual base::Result<config::RgbaImage> decode_image(std::span<const std::uint8_t> data, int max_side) = 0;

  // Makes the menu id look like menu, creating it the first time.
  virtual void set_menu(ResourceId id, const MenuModel& menu) = 0;
  virtual void remove_menu(ResourceId id) = 0;
  // Opens the menu in the window, at a position within its web view or at the pointer; answers
  // false when there is no such menu or window.
  virtual bool pop_up_menu(ResourceId id, std::string_view window, std::optional<shell::Position> at) = 0;
  // The menu shown as the window's menu bar; nothing removes the bar.
  virtual void set_menu_bar(std::string_view window, std::optional<ResourceId> menu) = 0;

  // Makes the tray icon id look like tray, creating it the first time. Never touches the
  // program's own tray icon.
  virtual void set_tray(ResourceId id, const TrayModel& tray) = 0;
  virtual void remove_tray(ResourceId id) = 0;
  virtual std::optional<shell::Rect> tray_rect(ResourceId id) = 0;

  // Calls the page's handler with the JSON value payload; the page ignores handlers it does not
  // know, and deliveries for another document.
  virtual void deliver(const PageKey& page, double handler, const std::string& payload) = 0;
  // Tells the page that handler will not be called again.
  virtual void forget_handler(const PageKey& page, double handler) = 0;
  // Does what a predefined menu item does, in the web view.
  virtual void trigger_edit_action(std::string_view webview, EditAction action) = 0;
};

}  // namespace quillomar::commands
