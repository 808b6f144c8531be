// SPDX-License-Identifier: MIT
// Carrying requests from any thread over to the event-loop thread.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace quillomar::shell::qt {

inline bool on_gui_thread(const QObject* context) { return QThread::currentThread() == context->thread(); }

// Runs task at once on the event-loop thread; from any other thread, queues it there. Tasks
// queued from one thread run in the order they were queued.
template <class Task>
void run_on_gui(QObject* context, Task task) {
  if (on_gui_thread(context)) {
    task();
  } else {
    QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
  }
}

// Runs query on the event-loop thread and waits for its answer.
template <class Query>
auto ask_gui(QObject* context, Query query) -> decltype(query()) {
  if (on_gui_thread(context)) return query();
  decltype(query()) answer{};
  QMetaObject::invokeMethod(context, [&] { answer = query(); }, Qt::BlockingQueuedConnection);
  return answer;
}

}  // namespace quillomar::shell::qt
