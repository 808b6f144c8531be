// SPDX-License-Identifier: MIT
#include "qt/startup_waits.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <utility>

#include "base/startup_trace.h"

namespace quillomar::shell::qt {
namespace {

// Lives on its parent until it has run the task, by the awaited event or by its timer.
class OnceWait : public QObject {
 public:
  OnceWait(QObject* parent, std::function<void()> task, std::chrono::milliseconds limit)
      : QObject(parent), task_(std::move(task)) {
    QTimer::singleShot(limit, this, [this] { finish(); });
  }

  void finish() {
    if (!task_) return;
    auto task = std::move(task_);
    task_ = nullptr;
    deleteLater();
    task();
  }

 private:
  std::function<void()> task_;
};

// Waits for the native window's first exposure.
class ExposureWait : public OnceWait {
 public:
  ExposureWait(QWindow* window, std::function<void()> task, std::chrono::milliseconds limit)
      : OnceWait(window, std::move(task), limit) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      base::trace_startup("window exposed");
      // After Qt has handled the exposure (and painted), not inside its handling.
      QTimer::singleShot(0, this, [this] { finish(); });
      watched->removeEventFilter(this);
    }
    return false;
  }
};

// Tells of the page's first main-frame request. The engine asks the interceptor on the event-loop
// thread just before it sends a request, so what is queued from there runs once it is sent.
class FirstMainFrameRequest : public QWebEngineUrlRequestInterceptor {
 public:
  FirstMainFrameRequest(QObject* parent, std::function<void()> sent)
      : QWebEngineUrlRequestInterceptor(parent), sent_(std::move(sent)) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!sent_ || info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    base::trace_startup("first page request sent");
    QTimer::singleShot(0, this, std::exchange(sent_, nullptr));
  }

 private:
  std::function<void()> sent_;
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

void run_after_first_load(QWebEnginePage* page, std::function<void()> task, std::chrono::milliseconds limit) {
  auto* wait = new OnceWait(page, std::move(task), limit);
  // Queued, so the task runs after everything that handles the load's end.
  QObject::connect(page, &QWebEnginePage::loadFinished, wait, &OnceWait::finish, Qt::QueuedConnection);
}

void run_after_first_request(QWebEnginePage* page, std::function<void()> task, std::chrono::milliseconds limit) {
  auto* wait = new OnceWait(page, [page, task = std::move(task)] {
    page->setUrlRequestInterceptor(nullptr);
    task();
  }, limit);
  page->setUrlRequestInterceptor(new FirstMainFrameRequest(wait, [wait] { wait->finish(); }));
  QObject::connect(page, &QWebEnginePage::loadFinished, wait, &OnceWait::finish, Qt::QueuedConnection);
}

void trace_first_loads(QWebEnginePage* page) {
  if (!base::startup_trace_enabled()) return;
  auto started = std::make_shared<QMetaObject::Connection>();
  auto finished = std::make_shared<QMetaObject::Connection>();
  *started = QObject::connect(page, &QWebEnginePage::loadStarted, page, [page] {
    base::trace_startup("page load started: " + page->url().toString().toStdString());
  });
  *finished = QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, started, finished](bool ok) {
    base::trace_startup(std::string(ok ? "page load finished: " : "page load failed: ") +
                        page->url().toString().toStdString());
    if (!ok) return;
    QObject::disconnect(*started);
    QObject::disconnect(*finished);
  });
}

}  // namespace quillomar::shell::qt
