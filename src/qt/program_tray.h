// SPDX-License-Identifier: MIT
// Native menus and the tray icon on Qt: QAction items in a QMenu, shown by a QSystemTrayIcon.
#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <memory>
#include <vector>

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
class QtTray : public QObject {
  Q_OBJECT
 public:
  QtTray(QtApp* app, TrayIconOptions options);
  std::shared_ptr<AppHandle> app_handle() const;
  void show(const QIcon& image);

 private:
  void on_activated(QSystemTrayIcon::ActivationReason reason);

  QtApp* app_;
  TrayIconOptions options_;
  QSystemTrayIcon* icon_;
  // A balloon's click was reported within the current event: Qt reports a press on the icon
  // while its balloon is up as that balloon's click, then as the icon's activation.
  bool balloon_clicked_ = false;
};

class QtTrayIcon : public TrayIcon {
 public:
  explicit QtTrayIcon(QtTray* tray) : tray_(tray) {}
  std::shared_ptr<AppHandle> app() override;

 private:
  QPointer<QtTray> tray_;
};

}  // namespace quillomar::shell::qt
