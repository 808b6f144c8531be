// SPDX-License-Identifier: MIT
#include "qt/after_first_exposure.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quillomar::shell::qt {
namespace {

// Lives on the native window until it has run the task, by exposure or by its timer.
class ExposureWait : public QObject {
 public:
  ExposureWait(QWindow* window, std::function<void()> task, std::chrono::milliseconds limit)
      : QObject(window), task_(std::move(task)) {
    window->installEventFilter(this);
    QTimer::singleShot(limit, this, [this] { finish(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      // After Qt has handled the exposure (and painted), not inside its handling.
      QTimer::singleShot(0, this, [this] { finish(); });
      watched->removeEventFilter(this);
    }
    return false;
  }

 private:
  void finish() {
    if (!task_) return;
    auto task = std::move(task_);
    task_ = nullptr;
    deleteLater();
    task();
  }

  std::function<void()> task_;
};

}  // namespace

void run_after_first_exposure(QWidget* window, std::function<void()> task, std::chrono::milliseconds limit) {
  QWindow* native = window && window->isVisible() ? window->windowHandle() : nullptr;
  if (!native || native->isExposed()) {
    QTimer::singleShot(0, qApp, std::move(task));
    return;
  }
  new ExposureWait(native, std::move(task), limit);
}

}  // namespace quillomar::shell::qt
