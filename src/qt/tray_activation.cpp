// SPDX-License-Identifier: MIT
#include "qt/tray_activation.h"

#include <QCursor>

namespace quillomar::shell::qt {

// Translates Qt's activation reason into the kind and button of a tray event, then adds the two
// places as they are at the time of this call.
std::optional<TrayEvent> tray_click(QSystemTrayIcon::ActivationReason reason, const QSystemTrayIcon& icon) {
  TrayEvent event;
  event.kind = TrayEvent::Kind::Click;
  event.button_state = TrayEvent::ButtonState::Up;
  switch (reason) {
    case QSystemTrayIcon::Trigger: event.button = TrayEvent::Button::Left; break;
    case QSystemTrayIcon::DoubleClick:
      event.kind = TrayEvent::Kind::DoubleClick;
      event.button = TrayEvent::Button::Left;
      break;
    case QSystemTrayIcon::MiddleClick: event.button = TrayEvent::Button::Middle; break;
    case QSystemTrayIcon::Context: event.button = TrayEvent::Button::Right; break;  // Qt opens the menu itself
    default: return std::nullopt;
  }
  // The reason carries no position, so the pointer is read here and may have moved since the
  // click.
  const QPoint pointer = QCursor::pos();
  event.position = {pointer.x(), pointer.y()};
  // Where Qt cannot tell the icon's place this is an empty rectangle, passed on as zeros.
  const QRect rect = icon.geometry();
  event.icon_rect = {{rect.x(), rect.y()}, {rect.width(), rect.height()}};
  return event;
}

}  // namespace quillomar::shell::qt
