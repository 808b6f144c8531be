// SPDX-License-Identifier: MIT
#include "qt/desktop_notifications.h"

#include <QApplication>
#if QUILLOMAR_HAS_DBUS
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

namespace quillomar::shell::qt {
namespace {

constexpr int kBalloonMilliseconds = 10000;
// NotificationClosed reasons: 1 expired, 2 dismissed by the user, 3 closed by CloseNotification.
constexpr uint kClosedByCall = 3;

#if QUILLOMAR_HAS_DBUS
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The "image-data" hint: (width, height, rowstride, has alpha, bits per sample, channels, data).
QVariant image_hint(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  QDBusArgument argument;
  argument.beginStructure();
  argument << rgba.width() << rgba.height() << int(rgba.bytesPerLine()) << true << 8 << 4
           << QByteArray(reinterpret_cast<const char*>(rgba.constBits()), int(rgba.sizeInBytes()));
  argument.endStructure();
  return QVariant::fromValue(argument);
}
#endif

}  // namespace

DesktopNotifications::DesktopNotifications(QString app_name, QString app_icon, QString desktop_entry,
                                           QObject* parent)
    : QObject(parent),
      app_name_(std::move(app_name)),
      app_icon_(std::move(app_icon)),
      desktop_entry_(std::move(desktop_entry)) {}

#if QUILLOMAR_HAS_DBUS
QDBusConnection& DesktopNotifications::bus() {
  // Connected at the first notice rather than at start, where the calls to the bus held up the
  // window by several milliseconds.
  if (bus_) return *bus_;
  bus_ = QDBusConnection::sessionBus();
  if (!bus_->isConnected()) return *bus_;
  bus_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(on_action_invoked(uint, QString)));
  bus_->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(on_closed(uint, uint)));
  return *bus_;
}
#endif

void DesktopNotifications::set_fallback_tray(QSystemTrayIcon* tray) {
  if (tray_) disconnect(tray_, nullptr, this, nullptr);
  tray_ = tray;
  if (!tray) return;
  connect(tray, &QSystemTrayIcon::messageClicked, this, [this] {
    auto found = entries_.find(balloon_id_);
    if (found == entries_.end()) return;
    auto on_action = found->second.notice.on_action;
    entries_.erase(found);
    balloon_id_ = 0;
    if (on_action) on_action(QStringLiteral("default"));
  });
}

quint64 DesktopNotifications::show(DesktopNotice notice, quint64 replaces) {
  uint replaces_server_id = 0;
  if (auto old = entries_.find(replaces); old != entries_.end()) {
    replaces_server_id = old->second.server_id;
    if (old->second.server_id == 0 && !old->second.balloon) {
      old->second.withdrawn = true;  // still waiting for its id; closed when that comes
    } else {
      entries_.erase(old);
    }
  }
  const quint64 id = next_id_++;
  Entry& entry = entries_[id];
  entry.notice = std::move(notice);
#if QUILLOMAR_HAS_DBUS
  if (bus().isConnected()) {
    send_to_service(id, replaces_server_id);
    return id;
  }
#else
  (void)replaces_server_id;
#endif
  show_balloon(id);
  return id;
}

#if QUILLOMAR_HAS_DBUS
void DesktopNotifications::send_to_service(quint64 id, uint replaces_server_id) {
  Entry& entry = entries_.at(id);
  QStringList actions;
  for (const auto& [key, label] : entry.notice.actions) actions << key << label;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), desktop_entry_);
  if (!entry.notice.image.isNull()) hints.insert(QStringLiteral("image-data"), image_hint(entry.notice.image));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << app_name_ << replaces_server_id << app_icon_ << entry.notice.title << entry.notice.body << actions
       << hints << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    QDBusPendingReply<uint> reply = *finished;
    if (reply.isError()) {
      show_balloon(id);
    } else {
      on_notify_answer(id, reply.value());
    }
  });
}
#endif

void DesktopNotifications::withdraw(quint64 id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  if (entry.server_id != 0) {
#if QUILLOMAR_HAS_DBUS
    close_on_server(entry.server_id);
#endif
  } else if (!entry.balloon) {
    entry.withdrawn = true;  // closed as soon as the service names its id
    entry.notice = {};
    return;
  }
  // A balloon cannot be taken back; it only stops answering.
  if (balloon_id_ == id) balloon_id_ = 0;
  entries_.erase(found);
}

#if QUILLOMAR_HAS_DBUS
void DesktopNotifications::on_notify_answer(quint64 id, uint server_id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  if (found->second.withdrawn) {
    close_on_server(server_id);
    entries_.erase(found);
    return;
  }
  found->second.server_id = server_id;
}
#endif

void DesktopNotifications::show_balloon(quint64 id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  if (found->second.withdrawn || !tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) {
    entries_.erase(found);
    return;
  }
  // One balloon at a time: the one before it is gone.
  if (balloon_id_ != 0 && balloon_id_ != id) entries_.erase(balloon_id_);
  balloon_id_ = id;
  found->second.balloon = true;
  const DesktopNotice& notice = found->second.notice;
  const QString body = notice.balloon_body.isEmpty() ? notice.body : notice.balloon_body;
  if (notice.image.isNull() && notice.warning) {
    tray_->showMessage(notice.title, body, QSystemTrayIcon::Warning, kBalloonMilliseconds);
  } else {
    const QIcon icon = notice.image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(notice.image));
    tray_->showMessage(notice.title, body, icon, kBalloonMilliseconds);
  }
  // Qt draws the balloon as a window of its own without a title; the notice's words as its title
  // let assistive tools (and the desktop tests) read it.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QBalloonTip")) widget->setWindowTitle(notice.title + ": " + notice.body);
  }
}

#if QUILLOMAR_HAS_DBUS
void DesktopNotifications::close_on_server(uint server_id) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
  call << server_id;
  bus().asyncCall(call);
}
#endif

std::map<quint64, DesktopNotifications::Entry>::iterator DesktopNotifications::find_by_server_id(uint server_id) {
  if (server_id == 0) return entries_.end();  // 0 marks notices the service has not numbered
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second.server_id == server_id) return it;
  }
  return entries_.end();
}

void DesktopNotifications::on_action_invoked(uint server_id, const QString& key) {
  auto found = find_by_server_id(server_id);
  if (found == entries_.end()) return;
  // Copied: the callback may withdraw the notice.
  auto on_action = found->second.notice.on_action;
  if (on_action) on_action(key);
}

void DesktopNotifications::on_closed(uint server_id, uint reason) {
  auto found = find_by_server_id(server_id);
  if (found == entries_.end()) return;
  auto on_dismissed = found->second.notice.on_dismissed;
  entries_.erase(found);
  if (reason != kClosedByCall && on_dismissed) on_dismissed();
}

}  // namespace quillomar::shell::qt
