// SPDX-License-Identifier: MIT
// Telling the user about something that happened while they may not look at the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QSystemTrayIcon;

namespace quillomar::shell::qt {

// The program's own tray icon (not one a page made), or nullptr before the setup step made it.
QSystemTrayIcon* program_tray_icon(QObject* app);

struct NoticeAction {
  QString label;  // "Open", "Show in folder"
  std::function<void()> run;
};

struct UserNotice {
  QString title;
  QString body;
  bool failure = false;
  std::vector<NoticeAction> actions;
};

// Shows notices as the balloon message of the program's tray icon. A balloon has no buttons: a
// click on it runs the first action, and the body names that action. Event-loop thread only.
class UserNotices : public QObject {
  Q_OBJECT
 public:
  explicit UserNotices(QObject* app) : QObject(app), app_(app) {}
  void tell(UserNotice notice);

 private:
  QObject* app_;
  QPointer<QSystemTrayIcon> connected_;
  std::function<void()> on_click_;
};

}  // namespace quillomar::shell::qt
