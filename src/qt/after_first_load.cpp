// SPDX-License-Identifier: MIT
#include "qt/after_first_load.h"

#include <QTimer>
#include <QWebEnginePage>

namespace quillomar::shell::qt {
namespace {

// Lives on the page until it has run the task, by the load's end or by its timer.
class LoadWait : public QObject {
 public:
  LoadWait(QWebEnginePage* page, std::function<void()> task, std::chrono::milliseconds limit)
      : QObject(page), task_(std::move(task)) {
    // Queued, so the task runs after everything that handles the load's end.
    connect(page, &QWebEnginePage::loadFinished, this, &LoadWait::finish, Qt::QueuedConnection);
    QTimer::singleShot(limit, this, &LoadWait::finish);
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

void run_after_first_load(QWebEnginePage* page, std::function<void()> task, std::chrono::milliseconds limit) {
  new LoadWait(page, std::move(task), limit);
}

}  // namespace quillomar::shell::qt
