// SPDX-License-Identifier: MIT
#include "qt/user_notice.h"

#include <QSystemTrayIcon>
#include <utility>

#include "qt/desktop_notifications.h"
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
  DesktopNotice shown;
  shown.title = notice.title;
  shown.body = notice.body;
  shown.warning = notice.failure;
  if (!notice.actions.empty()) {
    const NoticeAction& first = notice.actions.front();
    shown.actions.emplace_back(QStringLiteral("default"), first.label);
    shown.balloon_body = notice.body + "\n" + tr("Click to %1.").arg(first.label.toLower());
  }
  for (const NoticeAction& action : notice.actions) shown.actions.emplace_back(action.key, action.label);
  shown.on_action = [actions = std::move(notice.actions)](const QString& key) {
    if (actions.empty()) return;
    if (key == QLatin1String("default")) {
      actions.front().run();
      return;
    }
    for (const NoticeAction& action : actions) {
      if (action.key == key) {
        action.run();
        return;
      }
    }
  };
  desktop_.show(std::move(shown));
}

}  // namespace quillomar::shell::qt
