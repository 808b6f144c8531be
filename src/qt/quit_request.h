// SPDX-License-Identifier: MIT
// A quit asked of the whole application from outside its own controls: on macOS the Quit item of
// the application menu (and the Dock's Quit), on X11 a session manager ending the session.
#pragma once

#include <QObject>

class QEvent;

namespace quillomar::shell::qt {

// Installed on the application object. Qt answers QEvent::Quit by asking every window to close
// and gives the quit up when one refuses; the main window always refuses (a close only hides
// it), so such a quit would never happen. This filter ends the event loop with status 0 instead
// and swallows the event, so no window is asked. Lives on the event-loop thread.
class QuitRequestFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace quillomar::shell::qt
