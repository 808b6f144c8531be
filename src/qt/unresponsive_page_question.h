// SPDX-License-Identifier: MIT
// The question a window asks when its page does not answer: wait for it, or load it again.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QMessageBox;
class QWebEnginePage;
class QWidget;

namespace quillomar::shell::qt {

// A window-modal message box over window, "Page not responding", with Wait (the default, also
// Enter and Escape) and Reload. It does not block: answer runs once, on the event-loop thread,
// with true only when the user pressed Reload. While the box is up the page is asked every second
// to answer a script; once it does, the box goes away by itself and answer gets false, as the
// user no longer has anything to decide. A window already asking answers the second caller false.
// A child of window; event-loop thread only.
class UnresponsivePageQuestion : public QObject {
  Q_OBJECT
 public:
  static void ask(QWidget* window, QWebEnginePage* page, std::function<void(bool reload)> answer);

 private:
  UnresponsivePageQuestion(QWidget* window, QWebEnginePage* page, std::function<void(bool reload)> answer);
  void poll();
  void settle(bool reload);

  QPointer<QWebEnginePage> page_;
  QPointer<QMessageBox> box_;
  std::function<void(bool reload)> answer_;
  bool settled_ = false;
};

}  // namespace quillomar::shell::qt
