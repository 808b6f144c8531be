// SPDX-License-Identifier: MIT
#include "qt/quit_request.h"

#include <QCoreApplication>
#include <QEvent>

namespace quillomar::shell::qt {

// Ends the event loop when Quit reaches the application object itself, and passes everything else
// to the base class; exit() returns at once, so the true is what stops Qt's own handling.
bool QuitRequestFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
    QCoreApplication::exit(0);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace quillomar::shell::qt
