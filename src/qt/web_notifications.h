// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QWebEngineNotification>
#include <functional>
#include <map>
#include <memory>

#include "qt/desktop_notifications.h"

class QWebEngineProfile;
class QWidget;

namespace quillomar::shell::qt {

// Presents the pages' web notifications through the desktop's notices. A click on one brings the
// main window forward and reaches the page's onclick; one the user dismisses is closed on the
// page too, as is one the desktop could not show or let go (no service and no tray, a balloon
// that gave way); one the page closes or replaces (a new one with its non-empty tag, from its
// origin) is withdrawn from the desktop. While the main window
// is not the active window, a notification also asks the desktop for the user's attention on it.
// Event-loop thread only.
class WebNotifications : public QObject {
  Q_OBJECT
 public:
  // reveal brings the main window forward; main_window answers it, or nullptr.
  WebNotifications(DesktopNotifications& desktop, std::function<void()> reveal,
                   std::function<QWidget*()> main_window, QObject* parent);

  // The profile's notification presenter.
  void present(std::unique_ptr<QWebEngineNotification> notification);

  // Makes a page's close of a notification reach the presenter also when it comes before the
  // engine has shown it: the engine drops such a close (the page hears no close event) and then
  // shows the notification all the same. A script in every document of profile closes it again
  // once it is shown.
  static void follow_early_closes(QWebEngineProfile& profile);

 private:
  void forget(quint64 id);

  DesktopNotifications& desktop_;
  std::function<void()> reveal_;
  std::function<QWidget*()> main_window_;
  std::map<quint64, std::shared_ptr<QWebEngineNotification>> shown_;
};

}  // namespace quillomar::shell::qt
