// SPDX-License-Identifier: MIT
// Native menus and the tray icon on Qt: QAction items in a QMenu, shown by a QSystemTrayIcon.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

#include "platform/dbus.h"
#include "platform/status_notifier.h"
#include "shell/shell.h"

class QAction;

namespace quillomar::shell::qt {

class QtApp;

// Owns its QAction; the action goes when the last handle (or menu holding it) goes.
class QtMenuItem : public MenuItem {
 public:
  QtMenuItem(std::string id, QAction* action) : id_(std::move(id)), action_(action) {}
  ~QtMenuItem() override;
  std::string id() const override { return id_; }
  Result<bool> is_checked() override;
  Status set_checked(bool checked) override;
  QAction* action() const { return action_.data(); }

 private:
  std::string id_;
  QPointer<QAction> action_;
};

class QtMenu : public Menu {
 public:
  explicit QtMenu(std::vector<std::shared_ptr<MenuItem>> items);
  ~QtMenu() override;
  std::vector<std::shared_ptr<MenuItem>> items() const override { return items_; }
  QMenu* menu() const { return menu_.data(); }

 private:
  std::vector<std::shared_ptr<MenuItem>> items_;
  QPointer<QMenu> menu_;
};

// One tray icon with its menu and handlers; a child of the application, so it lives as long.
// Where the session bus has a StatusNotifierWatcher (at the start or later), the icon is a
// StatusNotifierItem of the program's own, whose host opens the menu itself, on a left click too;
// Qt's QSystemTrayIcon then stays hidden. It is shown only while no watcher has the item (the
// XEmbed trays): Qt's own item says it is no menu, so a host would take a left click as an activation.
class QtTray : public QObject {
  Q_OBJECT
 public:
  QtTray(QtApp* app, TrayIconOptions options);
  ~QtTray() override;
  std::shared_ptr<AppHandle> app_handle() const;
  void show(const QIcon& image);
  // The icon's image and tooltip, on whichever of the two shows it (and kept on Qt's icon).
  void set_image(const QIcon& image);
  void set_tooltip(const QString& tooltip);
  // Whether a StatusNotifierWatcher has the program's own item now.
  bool item_shown() const { return item_ && item_->shown(); }
  // Whether the bus has said yet which of the two shows the icon (a round trip after the start).
  bool decided() const { return decided_; }
  // The tray that icon belongs to; nullptr for any other icon.
  static QtTray* of(QSystemTrayIcon* icon);

 private:
  void on_activated(QSystemTrayIcon::ActivationReason reason);
  void start_item(std::shared_ptr<platform::Bus> bus);
  void item_shown(bool shown);
  void item_picked(const std::string& id);
  void item_activated(TrayEvent::Button button, int x, int y);

  std::unique_ptr<platform::StatusNotifierItem> item_;
  platform::Pending connecting_;
  bool decided_ = false;

  QtApp* app_;
  TrayIconOptions options_;
  QSystemTrayIcon* icon_;
  // The tooltip as the program gave it (Qt's icon holds it made plain).
  QString tooltip_;
  // A balloon's click was reported within the current event: Qt reports a press on the icon
  // while its balloon is up as that balloon's click, then as the icon's activation.
  bool balloon_clicked_ = false;
};

// Sets the image or tooltip of the program's tray icon (icon is its Qt icon) wherever it shows.
void set_program_tray_image(QSystemTrayIcon* icon, const QIcon& image);
void set_program_tray_tooltip(QSystemTrayIcon* icon, const QString& tooltip);

class QtTrayIcon : public TrayIcon {
 public:
  explicit QtTrayIcon(QtTray* tray) : tray_(tray) {}
  std::shared_ptr<AppHandle> app() override;

 private:
  QPointer<QtTray> tray_;
};

}  // namespace quillomar::shell::qt
