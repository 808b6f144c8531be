// SPDX-License-Identifier: MIT
// Native menus and the program's own tray icon, as the window shell makes them. Included by
// shell/shell.h. The tray icons that pages make are another thing (commands/native_objects.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/context.h"
#include "shell/geometry.h"

namespace quillomar::shell {

class AppHandle;

// What a menu item is made of. The id names the item in menu events; no accelerator, no image.
struct MenuItemOptions {
  enum class Kind { Plain, Check };
  std::string id;
  std::string text;
  Kind kind = Kind::Plain;
  bool enabled = true;
  bool checked = false;  // check items only
};

// A created menu item. The shell flips a check item's state when the user picks it, before it
// delivers the menu event. Any thread.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual std::string id() const = 0;
  // The current checked state; an Error for a plain item or an item the shell no longer has.
  virtual base::Result<bool> is_checked() = 0;
  // Sets a check item's state, as a pick would, without a menu event. A shell without it answers
  // an Error.
  virtual base::Status set_checked(bool checked);
};

// A native menu holding items in order; its own id is the shell's.
class Menu {
 public:
  virtual ~Menu() = default;
  virtual std::vector<std::shared_ptr<MenuItem>> items() const = 0;
};

// An event of the tray icon: pointer clicks, and the pointer entering, moving over and leaving it.
struct TrayEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  enum class Button { Left, Right, Middle };
  enum class ButtonState { Down, Up };
  Kind kind = Kind::Click;
  Button button = Button::Left;                // clicks only
  ButtonState button_state = ButtonState::Up;  // Click only
  Position position;                           // the pointer
  Rect icon_rect;                              // the icon
  // Clicks only: the same press also answered a notice's balloon shown at the icon (the shell's
  // balloon takes any click on the icon as a click on itself).
  bool answers_balloon = false;
};

class TrayIcon;

// Both run on the event-loop thread, one event at a time, after the setup step has returned.
using MenuHandler = std::function<void(const std::shared_ptr<AppHandle>& app, const std::string& item_id)>;
using TrayClickHandler = std::function<void(TrayIcon& tray, const TrayEvent& event)>;

struct TrayIconOptions {
  std::optional<config::RgbaImage> icon;  // none: an icon without image
  bool icon_is_template = false;          // false: shown in its own colours
  std::string tooltip;
  std::shared_ptr<Menu> menu;
  bool menu_on_left_click = true;  // the menu opens on a right click always, on a left click too
  MenuHandler on_menu;
  TrayClickHandler on_click;
};

// A tray icon; the shell keeps it, and its menu, until the process ends.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual std::shared_ptr<AppHandle> app() = 0;
};

}  // namespace quillomar::shell
