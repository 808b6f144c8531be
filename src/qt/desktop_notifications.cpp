// SPDX-License-Identifier: MIT
#include "qt/desktop_notifications.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include "base/markup_text.h"

namespace quillomar::shell::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// NotificationClosed reasons: 1 expired, 2 dismissed by the user, 3 closed by CloseNotification.
constexpr uint kClosedByCall = 3;
constexpr int kBalloonMilliseconds = 10000;

QString markup_escaped(const QString& text) {
  return QString::fromStdString(base::markup_escaped(text.toStdString()));
}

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

}  // namespace

DesktopNotifications::DesktopNotifications(QString app_name, QString app_icon, QString desktop_entry,
                                           QObject* parent)
    : QObject(parent),
      app_name_(std::move(app_name)),
      app_icon_(std::move(app_icon)),
      desktop_entry_(std::move(desktop_entry)) {}

QDBusConnection& DesktopNotifications::bus() {
  // Connected at the first notice: the calls to the bus take milliseconds that the start, which
  // shows the window, must not wait for.
  if (bus_) return *bus_;
  bus_ = QDBusConnection::sessionBus();
  if (!bus_->isConnected()) return *bus_;
  bus_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(on_action_invoked(uint, QString)));
  bus_->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(on_closed(uint, uint)));
  // Another service (a restarted shell, a different daemon) may read bodies differently.
  auto* watcher = new QDBusServiceWatcher(kService, *bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
  connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
    body_markup_.reset();
    ++owner_generation_;
  });
  return *bus_;
}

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
  entry.replaces_server_id = replaces_server_id;
  if (!bus().isConnected()) {
    show_balloon(id);
  } else if (body_markup_) {
    send(id);
  } else {
    awaiting_capabilities_.push_back(id);
    ask_capabilities();
  }
  return id;
}

void DesktopNotifications::ask_capabilities() {
  if (asking_capabilities_) return;
  asking_capabilities_ = true;
  const QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, generation = owner_generation_](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            QDBusPendingReply<QStringList> reply = *finished;
            // A service that does not answer is taken to read no markup; Notify finds out whether
            // it is there at all.
            on_capabilities(generation, !reply.isError() && reply.value().contains(QStringLiteral("body-markup")));
          });
}

void DesktopNotifications::on_capabilities(quint64 generation, bool body_markup) {
  asking_capabilities_ = false;
  if (generation != owner_generation_) {
    ask_capabilities();  // the answer came from a service that is gone
    return;
  }
  body_markup_ = body_markup;
  const auto waiting = std::exchange(awaiting_capabilities_, {});
  for (quint64 id : waiting) send(id);
}

void DesktopNotifications::send(quint64 id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  if (entry.withdrawn) {  // taken back before it was sent
    entries_.erase(found);
    return;
  }
  QStringList actions;
  for (const auto& [key, label] : entry.notice.actions) actions << key << label;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), desktop_entry_);
  if (!entry.notice.image.isNull()) hints.insert(QStringLiteral("image-data"), image_hint(entry.notice.image));
  // The summary is never markup; the body is where the service reads it.
  const QString body = body_markup_.value_or(false) ? markup_escaped(entry.notice.body) : entry.notice.body;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << app_name_ << entry.replaces_server_id << app_icon_ << entry.notice.title << body << actions << hints
       << int(-1);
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

void DesktopNotifications::withdraw(quint64 id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  Entry& entry = found->second;
  if (entry.server_id != 0) {
    close_on_server(entry.server_id);
  } else if (!entry.balloon) {
    entry.withdrawn = true;  // closed as soon as the service names its id
    entry.notice = {};
    return;
  }
  // A balloon cannot be taken back; it only stops answering.
  if (balloon_id_ == id) balloon_id_ = 0;
  entries_.erase(found);
}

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

void DesktopNotifications::show_balloon(quint64 id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  if (found->second.withdrawn) {
    entries_.erase(found);
    return;
  }
  if (!tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) {
    drop(found);
    return;
  }
  // One balloon at a time: the one before it is gone.
  if (balloon_id_ != 0 && balloon_id_ != id) {
    if (auto before = entries_.find(balloon_id_); before != entries_.end()) drop(before);
  }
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
  // The balloon closes itself after its time and says nothing: the notice has expired then.
  QTimer::singleShot(kBalloonMilliseconds, this, [this, id] {
    if (balloon_id_ != id) return;
    balloon_id_ = 0;
    if (auto shown = entries_.find(id); shown != entries_.end()) drop(shown);
  });
}

void DesktopNotifications::drop(std::map<quint64, Entry>::iterator entry) {
  auto on_dismissed = std::move(entry->second.notice.on_dismissed);
  entries_.erase(entry);
  // Later: the owner may be inside show() still, without the id it is about to get.
  if (on_dismissed) QTimer::singleShot(0, this, std::move(on_dismissed));
}

void DesktopNotifications::close_on_server(uint server_id) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
  call << server_id;
  bus().asyncCall(call);
}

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
