// SPDX-License-Identifier: MIT
#include "qt/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

namespace quillomar::shell::qt {

// Watches the pipe through a notifier that parent owns and turns its first byte into a normal end
// of the event loop.
void quit_on_termination_signals(int fd, QObject* parent) {
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
    // The byte stays unread, so an enabled notifier would keep firing.
    notifier->setEnabled(false);
    QCoreApplication::exit(0);
  });
}

}  // namespace quillomar::shell::qt
