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
#include <algorithm>
#include <chrono>

#include "base/markup_text.h"
#include "qt/program_tray.h"

namespace quillomar::shell::qt {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// NotificationClosed reasons: 1 expired, 2 dismissed by the user, 3 closed by CloseNotification.
constexpr uint kClosedByCall = 3;
constexpr int kBalloonMilliseconds = 10000;
constexpr int kTrayDecisionPollMilliseconds = 50;

QString markup_escaped(const QString& text) {
  return QString::fromStdString(base::markup_escaped(text.toStdString()));
}

// The "image-data" hint: (width, height, rowstride, has alpha, bits per sample, channels, data).
// What a page puts in a notice reaches the desktop bounded: a title and a body longer than any
// notification service shows are cut (never inside a character), and an image larger than any
// service draws is scaled down, so one notice cannot fill the message bus or the service's memory.
constexpr qsizetype kTitleLimit = 256;
constexpr qsizetype kBodyLimit = 4096;
constexpr int kImageLimit = 256;

QString bounded(QString text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit - 1;
  if (text.at(end - 1).isHighSurrogate()) --end;
  text.truncate(end);
  return text + QChar(0x2026);
}

void bound(DesktopNotice& notice) {
  notice.title = bounded(std::move(notice.title), kTitleLimit);
  notice.body = bounded(std::move(notice.body), kBodyLimit);
  notice.balloon_body = bounded(std::move(notice.balloon_body), kBodyLimit);
  if (notice.image.width() > kImageLimit || notice.image.height() > kImageLimit) {
    notice.image = notice.image.scaled(kImageLimit, kImageLimit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
}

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
      desktop_entry_(std::move(desktop_entry)) {
  tick_.setSingleShot(true);
  connect(&tick_, &QTimer::timeout, this, [this] { carry_out(flow_.tick(std::chrono::steady_clock::now())); });
}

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
  if (auto old = entries_.find(replaces); old != entries_.end()) {
    // A balloon stays up but no longer answers; the flow takes care of a notice on the service.
    if (old->second.balloon) replaces = 0;
    if (balloon_id_ == old->first) balloon_id_ = 0;
    entries_.erase(old);
  }
  const quint64 id = next_id_++;
  const bool paced = notice.paced;
  bound(notice);
  entries_[id].notice = std::move(notice);
  if (!bus().isConnected()) {
    show_balloon(id);
  } else {
    carry_out(flow_.add(id, replaces, std::chrono::steady_clock::now(), paced));
  }
  return id;
}

void DesktopNotifications::carry_out(const notifications::Steps& steps) {
  using Kind = notifications::Step::Kind;
  for (const notifications::Step& step : steps) {
    switch (step.kind) {
      case Kind::Send:
      case Kind::SendSummary: send(step); break;
      case Kind::Close: close_on_server(step.desktop_id); break;
      case Kind::Dismissed:
        if (auto found = entries_.find(step.id); found != entries_.end()) drop(found);
        break;
      case Kind::Fallback: show_balloon(step.id); break;
    }
  }
  schedule_tick();
}

void DesktopNotifications::schedule_tick() {
  const std::optional<notifications::TimePoint> due = flow_.due();
  if (!due) {
    tick_.stop();
    return;
  }
  if (tick_.isActive()) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
  tick_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void DesktopNotifications::send(const notifications::Step& step) {
  if (body_markup_) {
    notify(step);
    return;
  }
  awaiting_capabilities_.push_back(step);
  ask_capabilities();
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
  // In the order the flow made them: the desktop shows a burst in the order the page sent it.
  const auto waiting = std::exchange(awaiting_capabilities_, {});
  for (const notifications::Step& step : waiting) notify(step);
}

void DesktopNotifications::notify(const notifications::Step& step) {
  const bool summary = step.kind == notifications::Step::Kind::SendSummary;
  const quint64 id = summary ? notifications::kSummaryId : step.id;
  auto found = entries_.find(step.id);
  if (found == entries_.end() && summary) {
    // Its newest notice was withdrawn while the send waited for the capabilities.
    if (std::optional<quint64> newest = flow_.newest_merged()) found = entries_.find(*newest);
  }
  if (found == entries_.end()) {
    // Withdrawn while it waited for the capabilities: nothing goes out for it.
    carry_out(flow_.failed(id));
    return;
  }
  const DesktopNotice& notice = found->second.notice;
  QString title = notice.title;
  QString body = notice.body;
  QStringList actions;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), desktop_entry_);
  if (summary) {
    // The newest notice's title says what the flood is about; a click acts as a click on it.
    title = step.merged == 1 ? tr("1 more notification") : tr("%1 more notifications").arg(step.merged);
    body = notice.title;
    actions << QStringLiteral("default") << tr("Open");
  } else {
    for (const auto& [key, label] : notice.actions) actions << key << label;
    if (!notice.image.isNull()) hints.insert(QStringLiteral("image-data"), image_hint(notice.image));
  }
  // The summary is never markup; the body is where the service reads it.
  if (body_markup_.value_or(false)) body = markup_escaped(body);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << app_name_ << uint(step.replaces) << app_icon_ << title << body << actions << hints << int(-1);
  auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    QDBusPendingReply<uint> reply = *finished;
    if (reply.isError()) {
      carry_out(flow_.failed(id));
    } else {
      carry_out(flow_.answered(id, reply.value(), std::chrono::steady_clock::now()));
    }
  });
}

void DesktopNotifications::withdraw(quint64 id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  // A balloon cannot be taken back; it only stops answering.
  if (found->second.balloon && balloon_id_ == id) balloon_id_ = 0;
  const bool balloon = found->second.balloon;
  entries_.erase(found);
  if (!balloon) carry_out(flow_.withdraw(id, std::chrono::steady_clock::now()));
}

void DesktopNotifications::show_balloon(quint64 id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  const QtTray* program_tray = QtTray::of(tray_);
  if (program_tray && !program_tray->decided()) {
    // The icon is not shown yet: the bus is still saying whether a tray host takes the program's
    // item instead. The balloon waits for that (a round trip, at most the bus's time limits).
    QTimer::singleShot(kTrayDecisionPollMilliseconds, this, [this, id] { show_balloon(id); });
    return;
  }
  // A tray drawn by a StatusNotifierItem host has no balloons.
  if (!tray_ || !QSystemTrayIcon::isSystemTrayAvailable() || (program_tray && program_tray->item_shown())) {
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

void DesktopNotifications::on_action_invoked(uint server_id, const QString& key) {
  std::optional<quint64> id = flow_.find(server_id);
  if (id == notifications::kSummaryId) {
    if (key != QLatin1String("default")) return;
    id = flow_.newest_merged();
  }
  if (!id) return;
  auto found = entries_.find(*id);
  if (found == entries_.end()) return;
  // Copied: the callback may withdraw the notice.
  auto on_action = found->second.notice.on_action;
  if (on_action) on_action(key);
}

void DesktopNotifications::on_closed(uint server_id, uint reason) {
  // A notice closed by a call this program did not make through the flow is forgotten here too.
  if (const std::optional<quint64> id = flow_.find(server_id); id && *id != notifications::kSummaryId &&
                                                                reason == kClosedByCall) {
    entries_.erase(*id);
  }
  carry_out(flow_.closed(server_id, reason == kClosedByCall));
}

}  // namespace quillomar::shell::qt
