// SPDX-License-Identifier: MIT
#include "qt/program_tray.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QTimer>

#include "qt/gui_thread.h"
#include "qt/icon_set.h"
#include "qt/plain_tooltip.h"
#include "qt/qt_app.h"
#include "qt/qt_icons.h"
#include "qt/tray_activation.h"

namespace quillomar::shell::qt {
namespace {

// Builds native menu items, menus and tray icons for the application handle, and refuses to do so
// off the event-loop thread. Items come first, then a menu that shares ownership of them, then a
// tray whose options keep the menu alive. Triggered actions and clicks on the icon come back
// through the tray to the program's on_menu and on_click handlers. Handles hold guarded pointers
// to the Qt objects, so they test them before use.
const Error kNotOnEventLoop{"menus and tray icons are made on the event-loop thread"};

// The configuration's default window icon is drawn from the whole icon set, which decodes a
// larger size only when a tray asks for one; any other image stands alone.
Result<QIcon> tray_image(const std::optional<config::RgbaImage>& image,
                         const std::optional<config::RgbaImage>& default_window_icon) {
  // A missing image is no error: the tray gets an empty icon.
  if (!image) return QIcon();
  std::optional<QIcon> icon = icon_from_rgba(*image);
  if (!icon) {
    return Error{"the tray icon image is not " + std::to_string(image->width) + "x" +
                 std::to_string(image->height) + " RGBA pixels"};
  }
  // Height needs no comparison: RGBA data of equal length and width has equal height, so 4096
  // bytes at 32 pixels wide are 32 rows.
  if (default_window_icon && image->width == default_window_icon->width &&
      image->pixels == default_window_icon->pixels) {
    return application_icon(default_window_icon);
  }
  return *icon;
}

// Whether the program's own menu can open at the pointer as a menu. On X11 it can: a menu is a
// window that the window manager leaves alone, wherever it is placed. On Wayland a client places a
// menu only against a window of its own, after a press in that window; the tray icon is drawn by
// the tray host, and a menu opened there becomes a top-level window of its own that a tiling
// compositor places beside the main window and focuses. A Wayland tray host normally has the
// program's own StatusNotifierItem, whose menu it opens itself on a left click; Qt's icon is left
// only where a watcher refused that item, and there a right click opens the host's menu.
bool menu_pops_up_at_the_pointer() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// How long the bus may take to connect before the tray is Qt's icon alone.
constexpr std::chrono::seconds kBusConnectLimit{1};
// The item's Id, the same at every start, so that a host keeps its place among the icons.
constexpr char kItemId[] = "quillomar-desktop";
// The sizes a host picks from; it scales the nearest.
constexpr int kPixmapSizes[] = {16, 22, 24, 32, 48, 64};

std::vector<platform::TrayPixmap> pixmaps(const QIcon& icon) {
  std::vector<platform::TrayPixmap> out;
  if (icon.isNull()) return out;
  for (int size : kPixmapSizes) {
    const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) continue;
    platform::TrayPixmap pixmap{image.width(), image.height(), {}};
    pixmap.argb.reserve(std::size_t(image.width()) * std::size_t(image.height()) * 4);
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const QRgb rgb = line[x];
        pixmap.argb.insert(pixmap.argb.end(), {std::uint8_t(qAlpha(rgb)), std::uint8_t(qRed(rgb)),
                                               std::uint8_t(qGreen(rgb)), std::uint8_t(qBlue(rgb))});
      }
    }
    out.push_back(std::move(pixmap));
  }
  return out;
}

}  // namespace

QtMenuItem::~QtMenuItem() {
  // deleteLater may be called from any thread, and it lets a signal the action is still emitting
  // finish first.
  if (action_) action_->deleteLater();
}

Result<bool> QtMenuItem::is_checked() {
  // The action lives as long as this handle: nothing else deletes it.
  if (!action_) return Error{"menu item " + id_ + " is gone"};
  // The guarded pointer is copied into the question and tested again there. An item that is not
  // checkable gives no value, which becomes an error and not false.
  auto answer = ask_gui(action_.data(), [action = action_]() -> std::optional<bool> {
    if (!action || !action->isCheckable()) return std::nullopt;
    return action->isChecked();
  });
  if (!answer) return Error{"menu item " + id_ + " has no checked state"};
  return *answer;
}

Status QtMenuItem::set_checked(bool checked) {
  if (!action_) return Error{"menu item " + id_ + " is gone"};
  const bool done = ask_gui(action_.data(), [action = action_, checked] {
    if (!action || !action->isCheckable()) return false;
    action->setChecked(checked);  // toggled, not triggered: no menu event
    return true;
  });
  if (!done) return Error{"menu item " + id_ + " has no checked state"};
  return {};
}

QtMenu::QtMenu(std::vector<std::shared_ptr<MenuItem>> items) : items_(std::move(items)), menu_(new QMenu()) {
  // addAction does not take ownership, so items_ is what keeps the actions alive while the menu
  // shows them.
  for (const auto& item : items_) {
    if (auto* qt_item = dynamic_cast<QtMenuItem*>(item.get()); qt_item && qt_item->action()) {
      menu_->addAction(qt_item->action());
    }
  }
}

QtMenu::~QtMenu() {
  if (menu_) menu_->deleteLater();
}

QtTray::QtTray(QtApp* app, TrayIconOptions options)
    : QObject(app), app_(app), options_(std::move(options)), icon_(new QSystemTrayIcon(this)) {
  auto* menu = dynamic_cast<QtMenu*>(options_.menu.get());
  if (menu && menu->menu()) {
    icon_->setContextMenu(menu->menu());  // opens on a right click
    for (const auto& item : menu->items()) {
      auto* qt_item = dynamic_cast<QtMenuItem*>(item.get());
      if (!qt_item || !qt_item->action()) continue;
      // A checkable action has already flipped when triggered is emitted.
      connect(qt_item->action(), &QAction::triggered, this, [this, id = qt_item->id()] {
        if (options_.on_menu) options_.on_menu(app_handle(), id);
      });
    }
  }
  connect(icon_, &QSystemTrayIcon::messageClicked, this, [this] {
    balloon_clicked_ = true;
    // Over once the press that made it is handled.
    QTimer::singleShot(0, this, [this] { balloon_clicked_ = false; });
  });
  connect(icon_, &QSystemTrayIcon::activated, this, &QtTray::on_activated);
}

std::shared_ptr<AppHandle> QtTray::app_handle() const { return std::make_shared<QtAppHandle>(app_); }

QtTray::~QtTray() = default;

QtTray* QtTray::of(QSystemTrayIcon* icon) { return icon ? qobject_cast<QtTray*>(icon->parent()) : nullptr; }

void QtTray::show(const QIcon& image) {
  icon_->setIcon(image);
  tooltip_ = QString::fromStdString(options_.tooltip);
  icon_->setToolTip(plain_tooltip(tooltip_));
  emit app_->tray_icon_created(icon_);
  // Qt's icon is shown once the bus says there is no watcher to take the item (or there is no bus).
  connecting_ = platform::connect_session_bus(kBusConnectLimit, [this](base::Result<std::shared_ptr<platform::Bus>> bus) {
    platform::Pending done = std::move(connecting_);
    if (!bus) {
      item_shown(false);
      return;
    }
    start_item(bus.value());
  });
}

void QtTray::start_item(std::shared_ptr<platform::Bus> bus) {
  platform::StatusNotifierOptions options;
  options.id = kItemId;
  options.title = options_.tooltip;
  options.tooltip = tooltip_.toStdString();
  options.icon = pixmaps(icon_->icon());
  auto* menu = dynamic_cast<QtMenu*>(options_.menu.get());
  if (menu) {
    for (const auto& item : menu->items()) {
      auto* qt_item = dynamic_cast<QtMenuItem*>(item.get());
      QAction* action = qt_item ? qt_item->action() : nullptr;
      if (!action) continue;
      options.menu.push_back({qt_item->id(), action->text().toStdString(), action->isCheckable(), action->isChecked(),
                              action->isEnabled()});
      // A state set without a pick (the set-back of a pick that could not be kept) reaches the host too.
      connect(action, &QAction::toggled, this, [this, id = qt_item->id()](bool checked) {
        if (item_) item_->set_checked(id, checked);
      });
    }
  }
  platform::StatusNotifierHandlers handlers;
  handlers.on_activate = [this](int x, int y) { item_activated(TrayEvent::Button::Left, x, y); };
  handlers.on_secondary_activate = [this](int x, int y) { item_activated(TrayEvent::Button::Middle, x, y); };
  handlers.on_pick = [this](const std::string& id) { item_picked(id); };
  handlers.on_shown = [this](bool shown) { item_shown(shown); };
  item_ = platform::start_status_notifier_item(std::move(bus), std::move(options), std::move(handlers));
  if (!item_) item_shown(false);
}

void QtTray::item_shown(bool shown) {
  // Qt's icon gives way to the item, and comes back while no watcher has it.
  decided_ = true;
  icon_->setVisible(!shown);
}

void QtTray::item_picked(const std::string& id) {
  auto* menu = dynamic_cast<QtMenu*>(options_.menu.get());
  if (!menu) return;
  for (const auto& item : menu->items()) {
    auto* qt_item = dynamic_cast<QtMenuItem*>(item.get());
    if (!qt_item || qt_item->id() != id || !qt_item->action()) continue;
    // The item has flipped its check already; the action follows, then the pick is delivered, as
    // a pick in Qt's own menu does.
    if (auto checked = item_ ? item_->checked(id) : std::nullopt) {
      const QSignalBlocker quiet(qt_item->action());
      qt_item->action()->setChecked(*checked);
    }
    if (options_.on_menu) options_.on_menu(app_handle(), id);
    return;
  }
}

void QtTray::item_activated(TrayEvent::Button button, int x, int y) {
  TrayEvent event;
  event.kind = TrayEvent::Kind::Click;
  event.button = button;
  event.button_state = TrayEvent::ButtonState::Up;
  event.position = {x, y};
  if (options_.on_click) {
    QtTrayIcon tray(this);
    options_.on_click(tray, event);
  }
}

void QtTray::set_image(const QIcon& image) {
  icon_->setIcon(image);
  if (item_) item_->set_icon(pixmaps(image));
}

void QtTray::set_tooltip(const QString& tooltip) {
  tooltip_ = tooltip;
  icon_->setToolTip(plain_tooltip(tooltip));
  if (item_) item_->set_tooltip(tooltip.toStdString());
}

void set_program_tray_image(QSystemTrayIcon* icon, const QIcon& image) {
  if (QtTray* tray = QtTray::of(icon)) {
    tray->set_image(image);
  } else if (icon) {
    icon->setIcon(image);
  }
}

void set_program_tray_tooltip(QSystemTrayIcon* icon, const QString& tooltip) {
  if (QtTray* tray = QtTray::of(icon)) {
    tray->set_tooltip(tooltip);
  } else if (icon) {
    icon->setToolTip(plain_tooltip(tooltip));
  }
}

void QtTray::on_activated(QSystemTrayIcon::ActivationReason reason) {
  std::optional<TrayEvent> event = tray_click(reason, *icon_);
  if (!event) return;
  event->answers_balloon = balloon_clicked_;
  if (options_.on_click) {
    QtTrayIcon tray(this);
    options_.on_click(tray, *event);
  }
  if (reason == QSystemTrayIcon::Trigger && options_.menu_on_left_click && menu_pops_up_at_the_pointer()) {
    if (auto* menu = dynamic_cast<QtMenu*>(options_.menu.get()); menu && menu->menu()) {
      menu->menu()->popup(QCursor::pos());
    }
  }
}

std::shared_ptr<AppHandle> QtTrayIcon::app() {
  // The application owns the tray, so this handle can outlast it and then answers null.
  if (!tray_) return nullptr;
  return tray_->app_handle();
}

Result<std::shared_ptr<MenuItem>> QtAppHandle::create_menu_item(MenuItemOptions options) {
  if (!on_gui_thread(app_)) return kNotOnEventLoop;
  // The action has no parent; the QtMenuItem made below owns it and deletes it.
  auto* action = new QAction(QString::fromStdString(options.text));
  action->setEnabled(options.enabled);
  if (options.kind == MenuItemOptions::Kind::Check) {
    action->setCheckable(true);
    action->setChecked(options.checked);
  }
  return std::shared_ptr<MenuItem>(std::make_shared<QtMenuItem>(std::move(options.id), action));
}

Result<std::shared_ptr<Menu>> QtAppHandle::create_menu(std::vector<std::shared_ptr<MenuItem>> items) {
  if (!on_gui_thread(app_)) return kNotOnEventLoop;
  // Refused here because the QtMenu constructor silently leaves out items it cannot cast. A null
  // item fails the cast too and gets the same error.
  for (const auto& item : items) {
    if (!dynamic_cast<QtMenuItem*>(item.get())) return Error{"a menu item of another shell"};
  }
  return std::shared_ptr<Menu>(std::make_shared<QtMenu>(std::move(items)));
}

Result<std::shared_ptr<TrayIcon>> QtAppHandle::create_tray_icon(TrayIconOptions options) {
  if (!on_gui_thread(app_)) return kNotOnEventLoop;
  if (options.menu && !dynamic_cast<QtMenu*>(options.menu.get())) return Error{"a menu of another shell"};
  // Converted before the tray is made, so a malformed image returns an error and leaves no icon
  // behind.
  Result<QIcon> image = tray_image(options.icon, app_->default_window_icon);
  if (!image) return image.error();
  // The tray becomes a child of the application; dropping the returned handle does not remove the
  // icon.
  auto* tray = new QtTray(app_, std::move(options));
  tray->show(image.value());
  return std::shared_ptr<TrayIcon>(std::make_shared<QtTrayIcon>(tray));
}

std::optional<config::RgbaImage> QtAppHandle::default_window_icon() { return app_->default_window_icon; }

}  // namespace quillomar::shell::qt
