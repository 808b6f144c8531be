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
class QtPageObjects : public QObject, public commands::NativeObjects {
  Q_OBJECT
 public:
  explicit QtPageObjects(QtApp* app) : app_(app) {}
  ~QtPageObjects() override;

  void set_events(commands::NativeObjects::Events* events) override { events_ = events; }
  Result<config::RgbaImage> decode_image(std::span<const std::uint8_t> data, int max_side) override;
  void set_menu(commands::ResourceId id, const commands::MenuModel& menu) override;
  void remove_menu(commands::ResourceId id) override;
  bool pop_up_menu(commands::ResourceId id, std::string_view window, std::optional<Position> at) override;
  void set_menu_bar(std::string_view window, std::optional<commands::ResourceId> menu) override;
  void set_tray(commands::ResourceId id, const commands::TrayModel& tray) override;
  void remove_tray(commands::ResourceId id) override;
  std::optional<Rect> tray_rect(commands::ResourceId id) override;
  void deliver(const commands::PageKey& page, double handler, const std::string& payload) override;
  void forget_handler(const commands::PageKey& page, double handler) override;
  void trigger_edit_action(std::string_view webview, commands::EditAction action) override;

 private:
  struct Tray {
    QPointer<QSystemTrayIcon> icon;
    std::optional<commands::ResourceId> menu;
    bool menu_on_left_click = true;
  };
  struct Bar {
    QPointer<QMenuBar> bar;
    std::optional<commands::ResourceId> menu;
  };

  // icons: the icon made for each image so far, so that items showing one image share its pixmap.
  void fill(QMenu* menu, commands::ResourceId root, const std::vector<commands::MenuItemModel>& items,
            std::map<const config::RgbaImage*, QIcon>& icons);
  QMenu* menu(std::optional<commands::ResourceId> id) const;
  // Puts the actions of the window's menu into its menu bar again, after the menu changed.
  void refill_bars(commands::ResourceId id);
  void on_tray_activated(commands::ResourceId id, int reason);

  QtApp* app_;
  commands::NativeObjects::Events* events_ = nullptr;
  std::map<commands::ResourceId, QPointer<QMenu>> menus_;
  std::map<commands::ResourceId, Tray> trays_;
  std::map<std::string, Bar, std::less<>> bars_;
};

}  // namespace quillomar::shell::qt
