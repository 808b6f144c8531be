// SPDX-License-Identifier: MIT
#include "qt/launcher_entry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace quillomar::shell::qt {

void send_launcher_badge(const QString& desktop_file_id, const unread::Badge& badge) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/io/quillomar/desktop/LauncherEntry"),
                                                   QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                   QStringLiteral("Update"));
  // A badge without a number has no count to show; docks would show it as 0.
  const bool visible = badge.shown && badge.count > 0;
  QVariantMap properties{{QStringLiteral("count"), QVariant::fromValue(qint64(badge.count))},
                         {QStringLiteral("count-visible"), visible}};
  update << QStringLiteral("application://") + desktop_file_id << properties;
  bus.send(update);
}

}  // namespace quillomar::shell::qt
