// SPDX-License-Identifier: MIT
// The tray icons that pages make (the tray command family), each a QSystemTrayIcon beside the
// program's own (qt/program_tray.*), which these never touch.
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include "qt/plain_tooltip.h"
#include "qt/qt_icons.h"
#include "qt/qt_page_objects.h"
#include "qt/tray_activation.h"

namespace quillomar::shell::qt {

// Keeps one QSystemTrayIcon per id in trays_: set_tray makes it on first use and updates it
// afterwards, and remove_tray takes it down. An activation carries only the id and is looked up
// again, so one for an erased entry is dropped. Otherwise it goes out as an event first, and the
// menu opens after that.
void QtPageObjects::set_tray(commands::ResourceId id, const commands::TrayModel& model) {
  Tray& tray = trays_[id];
  if (!tray.icon) {
    tray.icon = new QSystemTrayIcon(this);
    connect(tray.icon, &QSystemTrayIcon::activated, this,
            [this, id](QSystemTrayIcon::ActivationReason reason) { on_tray_activated(id, int(reason)); });
  }
  // A model without an image gets the window icon; an image that cannot be converted gives an
  // empty icon.
  tray.icon->setIcon(model.icon ? icon_from_rgba(*model.icon).value_or(QIcon()) : QApplication::windowIcon());
  tray.icon->setToolTip(plain_tooltip(QString::fromStdString(model.tooltip)));
  tray.menu = model.menu;
  tray.menu_on_left_click = model.menu_on_left_click;
  tray.icon->setContextMenu(menu(model.menu));
  tray.icon->setVisible(model.visible);
}

void QtPageObjects::remove_tray(commands::ResourceId id) {
  auto found = trays_.find(id);
  if (found == trays_.end()) return;
  if (found->second.icon) {
    found->second.icon->hide();
    // Deletion waits for the event loop, as the removal may come from a handler of this icon's own
    // signal; hide() acts before that.
    found->second.icon->deleteLater();
  }
  trays_.erase(found);
}

std::optional<Rect> QtPageObjects::tray_rect(commands::ResourceId id) {
  auto found = trays_.find(id);
  if (found == trays_.end() || !found->second.icon) return std::nullopt;
  const QRect rect = found->second.icon->geometry();
  // An empty rectangle means the position is not known.
  if (rect.isEmpty()) return std::nullopt;
  return Rect{{rect.x(), rect.y()}, {rect.width(), rect.height()}};
}

void QtPageObjects::on_tray_activated(commands::ResourceId id, int reason) {
  auto found = trays_.find(id);
  if (found == trays_.end() || !found->second.icon) return;
  const auto why = QSystemTrayIcon::ActivationReason(reason);
  std::optional<TrayEvent> event = tray_click(why, *found->second.icon);
  if (!event) return;
  const bool pop_up = why == QSystemTrayIcon::Trigger && found->second.menu_on_left_click;
  // Looked up before tray_event, because a handler that removes this tray would leave found
  // dangling.
  QMenu* shown = menu(found->second.menu);
  if (events_) events_->tray_event(id, *event);
  if (pop_up && shown) shown->popup(QPoint(int(event->position.x), int(event->position.y)));
}

}  // namespace quillomar::shell::qt
