// SPDX-License-Identifier: MIT
#include "qt/desktop_answers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "platform/main_context.h"

#include "qt/assistive_technology.h"
#include "qt/color_scheme_setting.h"

namespace quillomar::shell::qt {

void run_after_desktop_answers(DesktopColorScheme& scheme, AssistiveTechnology& assistive,
                               std::chrono::milliseconds limit, std::function<void()> start) {
  struct Wait {
    int missing = 2;
    std::function<void()> start;
    void run() {
      if (auto task = std::exchange(start, nullptr)) task();
    }
  };
  auto wait = std::make_shared<Wait>();
  wait->start = std::move(start);
  auto one_more = [wait] {
    if (--wait->missing == 0) wait->run();
  };
  QTimer::singleShot(limit, qApp, [wait] { wait->run(); });
  scheme.when_settled(one_more);
  assistive.when_settled(one_more);
}

void run_bus_work_on_the_event_loop(QObject* parent) {
  const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher && dispatcher->inherits("QEventDispatcherGlib")) return;
  auto* timer = new QTimer(parent);
  QObject::connect(timer, &QTimer::timeout, timer, [] { platform::run_ready_bus_work(); });
  timer->start(std::chrono::milliseconds(20));
}

}  // namespace quillomar::shell::qt
