// SPDX-License-Identifier: MIT
// The unread count of the window's platform pages, shown on the program's tray icon, the
// launcher and (on macOS) the dock.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>

#include "unread/unread_count.h"

class QWebEnginePage;

namespace quillomar::shell::qt {

class WebPage;

// Watches one page: its title, its new documents, and the badging calls that the injected script
// reports. Lives on the event-loop thread, as a child of the page.
class UnreadBadge : public QObject {
  Q_OBJECT
 public:
  using IsPlatform = std::function<bool(const QUrl&)>;
  // desktop_file_id names the launcher entry ("io.quillomar.desktop.desktop").
  UnreadBadge(WebPage* page, IsPlatform is_platform, QString desktop_file_id);

  // The program's tray icon, which shows the badge over image from now on.
  void set_tray(QSystemTrayIcon* tray, const QIcon& image);

 private:
  void update(const unread::Badge& badge);
  // The one place that shows a badge: tray icon, launcher, dock.
  void apply();
  void apply_to_tray();
  bool on_console_message(const QString& message);

  WebPage* page_;
  IsPlatform is_platform_;
  QString desktop_file_id_;
  QString script_tag_;  // the per-launch prefix of the injected script's messages
  unread::UnreadCount unread_;
  unread::Badge shown_;
  QPointer<QSystemTrayIcon> tray_;
  QIcon tray_image_;
};

}  // namespace quillomar::shell::qt
