// SPDX-License-Identifier: MIT
#include "qt/startup_milestones.h"

#include <QEvent>
#include <QObject>
#include <QWebEnginePage>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "base/startup_trace.h"

namespace quillomar::shell::qt {
namespace {

// Watches the native window for its first Expose event, then removes itself.
class ExposureWatch : public QObject {
 public:
  // The window is the parent, so a watch that never sees an exposure is deleted with it.
  explicit ExposureWatch(QWindow* window) : QObject(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt also sends Expose when a window stops being visible, hence the isExposed() test.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      base::trace_startup("window exposed");
      watched->removeEventFilter(this);
      // Deferred, because this object's own event filter is still running.
      deleteLater();
    }
    // The event is only observed; true would keep it from the window.
    return false;
  }
};

}  // namespace

void trace_first_exposure(QWidget* window) {
  if (!base::startup_trace_enabled()) return;
  // The native window exists once the widget has been shown.
  if (QWindow* handle = window->windowHandle()) new ExposureWatch(handle);
}

void trace_first_loads(QWebEnginePage* page) {
  if (!base::startup_trace_enabled()) return;
  // The handler has to disconnect itself, but its connection is known only after connect()
  // returns. The shared pointers are captured first and filled in afterwards.
  auto started = std::make_shared<QMetaObject::Connection>();
  auto finished = std::make_shared<QMetaObject::Connection>();
  *started = QObject::connect(page, &QWebEnginePage::loadStarted, page, [page] {
    base::trace_startup("page load started: " + page->url().toString().toStdString());
  });
  *finished = QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, started, finished](bool ok) {
    base::trace_startup(std::string(ok ? "page load finished: " : "page load failed: ") +
                        page->url().toString().toStdString());
    // A failed load leaves both connections in place, so the attempts that follow are traced too:
    // fail, fail, success gives three pairs of marks.
    if (!ok) return;
    QObject::disconnect(*started);
    QObject::disconnect(*finished);
  });
}

}  // namespace quillomar::shell::qt
