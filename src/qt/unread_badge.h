// SPDX-License-Identifier: MIT
// The unread count of the window's platform pages, shown on the program's tray icon, the
// launcher and (on macOS) the dock.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include "unread/unread_count.h"

class QWebEnginePage;

namespace quillomar::shell::qt {

class DocumentWatch;
class WebPage;

// Watches one page: its title, its documents (as its document record tells them: only a
// committed document of the platform gives a count, whichever site the load started on), and the
// badging calls that the injected script reports. Lives on the event-loop thread, as a child of
// the page.
class UnreadBadge : public QObject {
  Q_OBJECT
 public:
  // desktop_file_id names the launcher entry ("io.quillomar.desktop.desktop"); documents is the
  // page's watch.
  UnreadBadge(WebPage* page, DocumentWatch* documents, QString desktop_file_id);

  // The program's tray icon, which shows the badge over image from now on.
  void set_tray(QSystemTrayIcon* tray, const QIcon& image);

 private:
  void update(const unread::Badge& badge);
  // The one place that shows a badge: tray icon, launcher, dock.
  void apply();
  void apply_to_tray();
  bool on_console_message(const QString& message);
  void on_title(const QString& title);

  WebPage* page_;
  DocumentWatch* documents_;
  QString desktop_file_id_;
  QString script_tag_;  // the per-launch prefix of the injected script's messages
  unread::UnreadCount unread_;
  unread::Badge shown_;
  QPointer<QSystemTrayIcon> tray_;
  QIcon tray_image_;
};

}  // namespace quillomar::shell::qt
