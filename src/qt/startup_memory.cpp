// SPDX-License-Identifier: MIT
#include "qt/startup_memory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillomar::shell::qt {

void release_startup_memory() {
#if defined(__GLIBC__)
  // After the events queued behind start-up have run and freed what they held.
  QTimer::singleShot(0, qApp, [] { malloc_trim(0); });
#endif
  // Other C libraries give freed memory back by themselves, or offer no call for it.
}

}  // namespace quillomar::shell::qt
