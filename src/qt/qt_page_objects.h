// SPDX-License-Identifier: MIT
// The objects pages create, on Qt: QMenu menus (popped up, in a window's QMenuBar, in a tray
// icon), QSystemTrayIcon tray icons beside the program's own, image decoding, and the delivery of
// events to a page's bridge endpoint. The shell decides everything; this only shows it.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <map>
#include <string>

#include "commands/native_objects.h"

class QMenu;
class QMenuBar;
class QSystemTrayIcon;

namespace quillomar::shell::qt {

class QtApp;

// Event-loop thread only.
class QtPageObjects : public QObject, public NativeObjects {
  Q_OBJECT
 public:
  explicit QtPageObjects(QtApp* app) : app_(app) {}
  ~QtPageObjects() override;

  void set_events(Events* events) override { events_ = events; }
  Result<config::RgbaImage> decode_image(std::span<const std::uint8_t> data, int max_side) override;
  void set_menu(ResourceId id, const MenuModel& menu) override;
  void remove_menu(ResourceId id) override;
  bool pop_up_menu(ResourceId id, std::string_view window, std::optional<Position> at) override;
  void set_menu_bar(std::string_view window, std::optional<ResourceId> menu) override;
  void set_tray(ResourceId id, const TrayModel& tray) override;
  void remove_tray(ResourceId id) override;
  std::optional<Rect> tray_rect(ResourceId id) override;
  void deliver(const PageKey& page, double handler, const std::string& payload) override;
  void forget_handler(const PageKey& page, double handler) override;
  void trigger_edit_action(std::string_view webview, EditAction action) override;

 private:
  struct Tray {
    QPointer<QSystemTrayIcon> icon;
    std::optional<ResourceId> menu;
    bool menu_on_left_click = true;
  };
  struct Bar {
    QPointer<QMenuBar> bar;
    std::optional<ResourceId> menu;
  };

  // icons: the icon made for each image so far, so that items showing one image share its pixmap.
  void fill(QMenu* menu, ResourceId root, const std::vector<MenuItemModel>& items,
            std::map<const config::RgbaImage*, QIcon>& icons);
  QMenu* menu(std::optional<ResourceId> id) const;
  // Puts the actions of the window's menu into its menu bar again, after the menu changed.
  void refill_bars(ResourceId id);
  void on_tray_activated(ResourceId id, int reason);

  QtApp* app_;
  Events* events_ = nullptr;
  std::map<ResourceId, QPointer<QMenu>> menus_;
  std::map<ResourceId, Tray> trays_;
  std::map<std::string, Bar, std::less<>> bars_;
};

}  // namespace quillomar::shell::qt
