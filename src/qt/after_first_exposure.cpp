// SPDX-License-Identifier: MIT
#include "qt/after_first_exposure.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>
#include <QWindow>

namespace quillomar::shell::qt {
namespace {

// Lives on the application until it has run the task, by both events or by its timer.
class AppearanceWait : public QObject {
 public:
  AppearanceWait(QWindow* window, QWebEnginePage* page, std::function<void()> task,
                 std::chrono::milliseconds limit)
      : QObject(qApp), task_(std::move(task)), exposed_(!window), loaded_(!page) {
    if (window) window->installEventFilter(this);
    if (page) {
      load_ = connect(page, &QWebEnginePage::loadFinished, this, [this] {
        disconnect(load_);
        loaded_ = true;
        finish_when_both();
      });
    }
    QTimer::singleShot(limit, this, [this] { finish(); });
    finish_when_both();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      watched->removeEventFilter(this);
      exposed_ = true;
      finish_when_both();
    }
    return false;
  }

 private:
  void finish_when_both() {
    // After Qt has handled the event that completed the pair (and painted), not inside it.
    if (exposed_ && loaded_) QTimer::singleShot(0, this, [this] { finish(); });
  }

  void finish() {
    if (!task_) return;
    auto task = std::move(task_);
    task_ = nullptr;
    deleteLater();
    task();
  }

  std::function<void()> task_;
  QMetaObject::Connection load_;
  bool exposed_;
  bool loaded_;
};

}  // namespace

void run_after_first_appearance(QWidget* window, QWebEnginePage* page, std::function<void()> task,
                                std::chrono::milliseconds limit) {
  QWindow* native = window && window->isVisible() ? window->windowHandle() : nullptr;
  if (native && native->isExposed()) native = nullptr;
  new AppearanceWait(native, page, std::move(task), limit);
}

}  // namespace quillomar::shell::qt
