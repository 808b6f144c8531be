// SPDX-License-Identifier: MIT
// Notices on the user's desktop: sent to the freedesktop notification service
// (org.freedesktop.Notifications on the session bus); where no service answers, shown as a
// balloon on the program's tray icon. Used for the pages' web notifications and for the
// application's own notices. Title and body are plain text: a service that reads markup in the
// body gets it escaped.
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "notifications/notice_flow.h"

namespace quillomar::shell::qt {

struct DesktopNotice {
  QString title;
  QString body;
  QImage image;  // may be null
  // Shown on a balloon in place of body when not empty: a balloon has no buttons, so its text may
  // say what a click does.
  QString balloon_body;
  bool warning = false;  // something went wrong: a balloon without an image shows the warning icon
  // A page's: beyond a rate such notices are merged into one summary notice. The program's own
  // notices are few and always shown alone.
  bool paced = false;
  // Buttons as (key, label) pairs. The key "default" is the click on the notice itself; its label
  // is not shown by most services. A tray balloon has no buttons: a click on it is "default".
  std::vector<std::pair<QString, QString>> actions;
  // Called with the key of the action the user chose ("default" for a click on the notice).
  std::function<void(const QString& key)> on_action;
  // Called when the user dismissed the notice, it expired, or it could not be shown at all (no
  // service and no tray, or its balloon gave way to another, or the user dismissed the summary
  // holding it, or a flood pushed it out of the summary); not after withdraw(). Never called from
  // inside show().
  std::function<void()> on_dismissed;
};

// Which notices go out one by one, which are merged into a summary notice ("N more
// notifications", whose click acts as a click on the newest one it holds) and which desktop
// notice a withdrawal closes follow notifications::NoticeFlow; this class carries its steps out on
// the service, in order. Event-loop thread only. Ids are this object's own, never 0, and never
// reused.
class DesktopNotifications : public QObject {
  Q_OBJECT
 public:
  // app_name and app_icon (an icon name of the desktop's theme) name the sender; desktop_entry
  // is the application's desktop file name without ".desktop".
  DesktopNotifications(QString app_name, QString app_icon, QString desktop_entry, QObject* parent);

  // The tray icon for balloons when no notification service answers; may go away at any time.
  void set_fallback_tray(QSystemTrayIcon* tray);

  // Shows notice, in place of the notice replaces when that one is still shown. Answers its id.
  quint64 show(DesktopNotice notice, quint64 replaces = 0);
  // Takes the notice off the desktop; its callbacks are not called any more.
  void withdraw(quint64 id);

 private Q_SLOTS:
  // Signals of the notification service. Qt D-Bus connects bus signals only by slot signature.
  void on_action_invoked(uint server_id, const QString& key);
  void on_closed(uint server_id, uint reason);

 private:
  struct Entry {
    DesktopNotice notice;
    bool balloon = false;  // shown on the tray icon instead; the flow does not follow it
  };
  void carry_out(const notifications::Steps& steps);
  void schedule_tick();
  void ask_capabilities();
  void on_capabilities(quint64 generation, bool body_markup);
  // Sends what a Send or SendSummary step names, once the service's capabilities are known.
  void send(const notifications::Step& step);
  void notify(const notifications::Step& step);
  void show_balloon(quint64 id);
  // Forgets the notice, which is no longer on the desktop, and tells its owner it is gone.
  void drop(std::map<quint64, Entry>::iterator entry);
  void close_on_server(uint server_id);

  QDBusConnection& bus();

  std::optional<QDBusConnection> bus_;  // the session bus, from the first notice on
  // Whether the service now owning the name reads markup in bodies; unknown until it answered
  // GetCapabilities, and again after the name changed owner (counted by owner_generation_).
  std::optional<bool> body_markup_;
  quint64 owner_generation_ = 0;
  bool asking_capabilities_ = false;
  std::vector<notifications::Step> awaiting_capabilities_;  // sends made once the capabilities are known
  QString app_name_;
  QString app_icon_;
  QString desktop_entry_;
  QPointer<QSystemTrayIcon> tray_;
  quint64 balloon_id_ = 0;  // the notice the tray's balloon shows
  quint64 next_id_ = 1;
  std::map<quint64, Entry> entries_;
  notifications::NoticeFlow flow_;
  QTimer tick_;  // the flow's next due()
};

}  // namespace quillomar::shell::qt
