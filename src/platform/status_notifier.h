// SPDX-License-Identifier: MIT
// The program's tray icon as a StatusNotifierItem: an item on the session bus that the desktop's
// tray host draws, with its menu served over the bus too, so that the host opens the menu itself
// (on a left click as well: the item says it is a menu). The item is registered with the desktop's
// StatusNotifierWatcher, and registered again whenever a watcher appears (a panel started after
// the program still shows the icon).
//
// Threads: made, called and destroyed on the event-loop thread (the thread that runs GLib's
// default main context); its handlers run there too, later, never from inside a call to it.
// Ownership: destroying the item takes it and its menu off the bus; its handlers never run after.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbus.h"

namespace quillomar::platform {

// One image of the icon: width x height pixels, each four bytes A, R, G, B (ARGB32 in network
// byte order), rows top down.
struct TrayPixmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> argb;
};

// One item of the menu; the menu holds these in order, nothing else.
struct TrayMenuEntry {
  std::string id;  // what on_pick names it by
  std::string label;
  bool check = false;  // a check item
  bool checked = false;
  bool enabled = true;
};

struct StatusNotifierOptions {
  std::string id;     // the item's Id: the same at every start
  std::string title;  // its Title
  std::string tooltip;
  std::vector<TrayPixmap> icon;
  std::vector<TrayMenuEntry> menu;
};

struct StatusNotifierHandlers {
  // The host's primary activation (a left click where the host does not open the menu itself),
  // at the pointer's place on the screen.
  std::function<void(int x, int y)> on_activate;
  // A middle click, on most hosts.
  std::function<void(int x, int y)> on_secondary_activate;
  // A pick in the menu, by the entry's id; a check item has already flipped when this runs.
  std::function<void(const std::string& id)> on_pick;
  // true once a watcher has taken the item (the desktop shows it), false while no watcher is
  // there (also once at first, when there is none) or the registration was refused.
  std::function<void(bool shown)> on_shown;
};

class StatusNotifierItem {
 public:
  virtual ~StatusNotifierItem() = default;
  // Each change is signalled to the host (NewIcon, NewToolTip).
  virtual void set_icon(std::vector<TrayPixmap> icon) = 0;
  virtual void set_tooltip(std::string tooltip) = 0;
  virtual std::string tooltip() const = 0;
  // A check item's state; nothing for an id that is no check item.
  virtual std::optional<bool> checked(const std::string& id) const = 0;
  // Sets a check item's state without a pick; false for an id that is no check item.
  virtual bool set_checked(const std::string& id, bool checked) = 0;
  virtual bool shown() const = 0;
};

// Puts the item on bus (at /StatusNotifierItem, its menu at /MenuBar) and starts watching for a
// StatusNotifierWatcher. Nothing when bus is not one this layer made.
[[nodiscard]] std::unique_ptr<StatusNotifierItem> start_status_notifier_item(std::shared_ptr<Bus> bus,
                                                                             StatusNotifierOptions options,
                                                                             StatusNotifierHandlers handlers);

}  // namespace quillomar::platform
