// SPDX-License-Identifier: MIT
#include "qt/startup_memory.h"

#include <QTimer>
#include <QWebEnginePage>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillomar::shell::qt {

void release_startup_memory_after_first_load(QWebEnginePage* page) {
#if defined(__GLIBC__)
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(page, &QWebEnginePage::loadFinished, page, [connection] {
    QObject::disconnect(*connection);
    // After the handlers of the load's end have run and freed what they held.
    QTimer::singleShot(0, [] { malloc_trim(0); });
  });
#else
  (void)page;  // other C libraries give freed memory back by themselves, or offer no call for it
#endif
}

}  // namespace quillomar::shell::qt
