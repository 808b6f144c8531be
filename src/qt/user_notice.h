// SPDX-License-Identifier: MIT
// Telling the user about something that happened while they may not look at the window.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QSystemTrayIcon;

namespace quillomar::shell::qt {

class DesktopNotifications;

// The program's own tray icon (not one a page made), or nullptr before the setup step made it.
// Event-loop thread only, where tray icons are made and deleted.
QSystemTrayIcon* program_tray_icon(QObject* app);

struct NoticeAction {
  QString key;    // the action's name for the notification service: "open", "show-in-folder"
  QString label;  // "Open file", "Show in folder"
  std::function<void()> run;
};

struct UserNotice {
  QString title;
  QString body;
  bool failure = false;
  std::vector<NoticeAction> actions;
};

// Shows the application's own notices through the desktop's notifications, with one button per
// action; a click on the notice itself (and on the tray's balloon, which has no buttons and names
// that action instead) runs the first action. Event-loop thread only.
class UserNotices : public QObject {
  Q_OBJECT
 public:
  UserNotices(DesktopNotifications& desktop, QObject* parent) : QObject(parent), desktop_(desktop) {}
  void tell(UserNotice notice);

 private:
  DesktopNotifications& desktop_;
};

}  // namespace quillomar::shell::qt
