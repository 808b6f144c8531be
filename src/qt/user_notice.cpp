// SPDX-License-Identifier: MIT
#include "qt/user_notice.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include "qt/program_tray.h"

namespace quillomar::shell::qt {

QSystemTrayIcon* program_tray_icon(QObject* app) {
  // The program's tray icon is a child of its tray, which is a child of the application.
  for (QSystemTrayIcon* icon : app->findChildren<QSystemTrayIcon*>()) {
    if (qobject_cast<QtTray*>(icon->parent())) return icon;
  }
  return nullptr;
}

void UserNotices::tell(UserNotice notice) {
  QSystemTrayIcon* icon = program_tray_icon(app_);
  if (!icon || !icon->isVisible()) return;
  if (connected_ != icon) {
    connected_ = icon;
    connect(icon, &QSystemTrayIcon::messageClicked, this, [this] {
      if (on_click_) on_click_();
    });
  }
  QString body = notice.body;
  on_click_ = nullptr;
  if (!notice.actions.empty()) {
    on_click_ = notice.actions.front().run;
    body += "\n" + tr("Click to %1.").arg(notice.actions.front().label.toLower());
  }
  icon->showMessage(notice.title, body, notice.failure ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                    10000);
  // Qt draws the balloon as a window of its own without a title; the notice's words as its title
  // let assistive tools (and the desktop tests) read it.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QBalloonTip")) widget->setWindowTitle(notice.title + ": " + notice.body);
  }
}

}  // namespace quillomar::shell::qt
