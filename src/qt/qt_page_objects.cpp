// SPDX-License-Identifier: MIT
#include "qt/qt_page_objects.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QIcon>
#include <QImageReader>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstring>

#include "qt/bridge_endpoint.h"
#include "qt/qt_app.h"
#include "qt/qt_icons.h"

namespace quillomar::shell::qt {
namespace {

// Menu texts are shown as given: "&" marks no mnemonic.
QString menu_text(const std::string& text) { return QString::fromStdString(text).replace("&", "&&"); }

// Letters and digits are offsets from Key_A and Key_0, so "C" is Key_A + 2. The one-character
// tests come first, so a lone "F" is the letter and not a function key. A name that is nowhere in
// the table gives Key_unknown.
Qt::Key key_of(const std::string& key) {
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return Qt::Key(Qt::Key_A + (key[0] - 'A'));
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return Qt::Key(Qt::Key_0 + (key[0] - '0'));
  // Function keys count from one: "F5" is Key_F1 + 4.
  if (key.size() >= 2 && key[0] == 'F') return Qt::Key(Qt::Key_F1 + (std::stoi(key.substr(1)) - 1));
  static const std::map<std::string, Qt::Key> named = {
      {"Space", Qt::Key_Space},       {"Tab", Qt::Key_Tab},
      {"Enter", Qt::Key_Return},      {"Escape", Qt::Key_Escape},
      {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
      {"Insert", Qt::Key_Insert},     {"Home", Qt::Key_Home},
      {"End", Qt::Key_End},           {"PageUp", Qt::Key_PageUp},
      {"PageDown", Qt::Key_PageDown}, {"Up", Qt::Key_Up},
      {"Down", Qt::Key_Down},         {"Left", Qt::Key_Left},
      {"Right", Qt::Key_Right},       {"Plus", Qt::Key_Plus},
      {"Minus", Qt::Key_Minus},       {"Equal", Qt::Key_Equal},
      {"Comma", Qt::Key_Comma},       {"Period", Qt::Key_Period},
      {"Slash", Qt::Key_Slash},       {"Semicolon", Qt::Key_Semicolon},
      {"Quote", Qt::Key_Apostrophe},  {"BracketLeft", Qt::Key_BracketLeft},
      {"BracketRight", Qt::Key_BracketRight}, {"Backslash", Qt::Key_Backslash},
      {"Backquote", Qt::Key_QuoteLeft},
  };
  auto found = named.find(key);
  return found == named.end() ? Qt::Key_unknown : found->second;
}

QKeySequence key_sequence(const commands::Accelerator& accelerator) {
  Qt::KeyboardModifiers modifiers;
  if (accelerator.ctrl) modifiers |= Qt::ControlModifier;
  if (accelerator.alt) modifiers |= Qt::AltModifier;
  if (accelerator.shift) modifiers |= Qt::ShiftModifier;
  if (accelerator.super) modifiers |= Qt::MetaModifier;
  // Modifiers and key form one chord: ctrl and shift with "S" is Ctrl+Shift+S, not a sequence of
  // presses.
  return QKeySequence(QKeyCombination(modifiers, key_of(accelerator.key)));
}

// A web view goes by the label of its window. Null when there is no such window, so callers check
// before use.
QWebEnginePage* page_of(QtApp* app, std::string_view webview) {
  MainWindow* window = app->find_window(std::string(webview));
  return window ? window->view()->page() : nullptr;
}

std::string size_text(QSize size) { return std::to_string(size.width()) + " x " + std::to_string(size.height()); }

}  // namespace

// Tray icons go before the menus, because an icon does not own its context menu and would
// otherwise point at a deleted one. The menus are made without a parent, so they are deleted here;
// menu bars belong to their windows.
QtPageObjects::~QtPageObjects() {
  for (auto& [id, tray] : trays_) delete tray.icon.data();
  for (auto& [id, menu] : menus_) delete menu.data();
}

Result<config::RgbaImage> QtPageObjects::decode_image(std::span<const std::uint8_t> data, int max_side) {
  QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const std::string most =
      "at most " + std::to_string(max_side) + " x " + std::to_string(max_side) + " pixels are taken";
  if (!reader.canRead()) return Error{"the data is not an image in a format this desktop reads"};
  // The size from the header, so an image that is too large is never decoded.
  const QSize announced = reader.size();
  if (announced.isValid() && (announced.width() > max_side || announced.height() > max_side)) {
    return Error{"the image is " + size_text(announced) + " pixels; " + most};
  }
  QImage image = reader.read();
  if (image.isNull()) return Error{"the image data cannot be read: " + reader.errorString().toStdString()};
  // Some formats do not tell their size in the header, and the check above then lets them through;
  // this one covers them once decoded.
  if (image.width() > max_side || image.height() > max_side) {
    return Error{"the image is " + size_text(image.size()) + " pixels; " + most};
  }
  // Whatever the source format, the bytes now lie in R, G, B, A order, four to a pixel, as
  // icon_from_rgba expects them.
  image = image.convertToFormat(QImage::Format_RGBA8888);
  config::RgbaImage out{image.width(), image.height(), {}};
  out.pixels.resize(std::size_t(image.width()) * std::size_t(image.height()) * 4);
  // Copied row by row because QImage has its own line stride, while out is packed: row 2 of an
  // image 16 pixels wide starts at byte 2 x 16 x 4 = 128.
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(out.pixels.data() + std::size_t(y) * std::size_t(image.width()) * 4, image.constScanLine(y),
                std::size_t(image.width()) * 4);
  }
  return out;
}

// Calls itself for submenus and passes root on unchanged, so a pick at any depth is reported under
// the id of the top-level menu.
void QtPageObjects::fill(QMenu* menu, commands::ResourceId root, const std::vector<commands::MenuItemModel>& items,
                         std::map<const config::RgbaImage*, QIcon>& icons) {
  const auto icon = [&](const commands::SharedImage& image) {
    // made is true only the first time an image is met. One that gives no icon is stored as an
    // empty QIcon, so it is not tried again for later items.
    auto [it, made] = icons.try_emplace(image.get());
    if (made) it->second = icon_from_rgba(*image).value_or(QIcon());
    return it->second;
  };
  for (const commands::MenuItemModel& item : items) {
    if (item.kind == commands::MenuItemKind::Separator) {
      menu->addSeparator();
      continue;
    }
    if (item.kind == commands::MenuItemKind::Submenu) {
      QMenu* submenu = menu->addMenu(menu_text(item.text));
      // The entry seen in the parent menu is the submenu's menuAction, so that is what gets
      // disabled.
      submenu->menuAction()->setEnabled(item.enabled);
      if (item.icon) submenu->setIcon(icon(item.icon));
      fill(submenu, root, item.items, icons);
      continue;
    }
    QAction* action = menu->addAction(menu_text(item.text));
    action->setEnabled(item.enabled);
    if (item.kind == commands::MenuItemKind::Check) {
      action->setCheckable(true);
      action->setChecked(item.checked);
    }
    if (item.accelerator) action->setShortcut(key_sequence(*item.accelerator));
    if (item.icon) action->setIcon(icon(item.icon));
    const bool checkable = item.kind == commands::MenuItemKind::Check;
    // A checkable action has flipped already when triggered is emitted.
    connect(action, &QAction::triggered, this, [this, root, id = item.id, checkable](bool checked) {
      // events_ is read when the item is picked, not when the menu is built, so a later set_events
      // also holds for existing menus. Items that are not checkable report no state.
      if (events_) events_->menu_item_picked(root, id, checkable ? std::optional<bool>(checked) : std::nullopt);
    });
  }
}

// Null for no id, for an unknown id and for a menu that has been deleted, so callers need a single
// test.
QMenu* QtPageObjects::menu(std::optional<commands::ResourceId> id) const {
  if (!id) return nullptr;
  auto found = menus_.find(*id);
  return found == menus_.end() ? nullptr : found->second.data();
}

// An existing QMenu is emptied and filled again, not replaced, so tray icons that point at it stay
// valid. Menu bars hold the actions themselves and so need refill_bars at the end.
void QtPageObjects::set_menu(commands::ResourceId id, const commands::MenuModel& model) {
  QPointer<QMenu>& menu = menus_[id];
  if (!menu) {
    menu = new QMenu();
  } else {
    // The old actions may be in a menu bar too, and submenus are child widgets of the menu: both
    // go explicitly, and later, as one of them may be the sender of the signal being handled.
    const auto actions = menu->actions();
    // Direct children only: deeper submenus are deleted along with their parents.
    const auto submenus = menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    for (QAction* action : actions) {
      menu->removeAction(action);
      // A submenu's entry belongs to the submenu, not to this menu, and goes with it below.
      if (action->parent() == menu) action->deleteLater();
    }
    for (QMenu* submenu : submenus) submenu->deleteLater();
  }
  // Keyed by address, so the cache lasts for this call only, while model keeps the images alive.
  std::map<const config::RgbaImage*, QIcon> icons;
  fill(menu, id, model.items, icons);
  refill_bars(id);
}

void QtPageObjects::remove_menu(commands::ResourceId id) {
  auto found = menus_.find(id);
  if (found == menus_.end()) return;
  for (auto& [tray_id, tray] : trays_) {
    // The icon does not own the menu, so it lets go of it before the menu is deleted.
    if (tray.menu == id && tray.icon) tray.icon->setContextMenu(nullptr);
  }
  // Deferred as in set_menu, since the menu may be the source of the signal being handled.
  if (found->second) found->second->deleteLater();
  menus_.erase(found);
}

bool QtPageObjects::pop_up_menu(commands::ResourceId id, std::string_view window, std::optional<Position> at) {
  QMenu* shown = menu(id);
  MainWindow* target = app_->find_window(std::string(window));
  if (!shown || !target) return false;
  // A given position counts from the view's top left corner: (10, 20) in a view at (100, 50) on
  // the screen becomes (110, 70). Without one the menu opens at the cursor.
  const QPoint where = at ? target->view()->mapToGlobal(QPoint(at->x, at->y)) : QCursor::pos();
  // popup() returns at once, where exec() would run a nested event loop until the menu closes.
  shown->popup(where);
  return true;
}

void QtPageObjects::set_menu_bar(std::string_view window, std::optional<commands::ResourceId> id) {
  MainWindow* target = app_->find_window(std::string(window));
  auto found = bars_.find(window);
  // Asking for the menu already shown changes nothing, provided its bar still exists.
  if (found != bars_.end() && found->second.menu == id && found->second.bar) return;
  // The old bar goes before the new menu is looked up, so no id, or an unknown one, simply removes
  // the bar.
  if (found != bars_.end()) {
    delete found->second.bar.data();
    bars_.erase(found);
    if (target && target->layout()) {
      // Taking the bar off does not lay the window out again by itself.
      target->layout()->setMenuBar(nullptr);
      target->layout()->invalidate();
    }
  }
  QMenu* shown = menu(id);
  if (!target || !shown || !target->layout()) return;
  auto* bar = new QMenuBar(target);
  // The bar shows the menu's own QAction objects, not copies, so a pick there runs the handler
  // that fill connected.
  bar->addActions(shown->actions());
  target->layout()->setMenuBar(bar);
  // The key is free at this point, as an earlier entry was erased above; emplace would not replace
  // one.
  bars_.emplace(std::string(window), Bar{bar, id});
}

void QtPageObjects::refill_bars(commands::ResourceId id) {
  QMenu* shown = menu(id);
  for (auto& [window, bar] : bars_) {
    if (bar.menu != id || !bar.bar || !shown) continue;
    // The replaced actions are deleted later, from the event loop; clearing takes whatever is left
    // off the bar now.
    bar.bar->clear();
    bar.bar->addActions(shown->actions());
  }
}

void QtPageObjects::deliver(const commands::PageKey& page, double handler, const std::string& payload) {
  QWebEnginePage* target = page_of(app_, page.webview);
  // The endpoint is found by its type among the page's direct children, under any object name.
  // Without a window or an endpoint the event is dropped silently.
  auto* endpoint = target ? target->findChild<BridgeEndpoint*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (endpoint) {
    emit endpoint->delivered(QString::fromStdString(page.document), handler, QString::fromStdString(payload));
  }
}

// Goes out through the same signal as an event, with the empty payload as its only distinction.
void QtPageObjects::forget_handler(const commands::PageKey& page, double handler) { deliver(page, handler, ""); }

void QtPageObjects::trigger_edit_action(std::string_view webview, commands::EditAction action) {
  QWebEnginePage* target = page_of(app_, webview);
  // An unknown label is ignored, as the caller gets no result to check.
  if (!target) return;
  switch (action) {
    case commands::EditAction::Undo: target->triggerAction(QWebEnginePage::Undo); break;
    case commands::EditAction::Redo: target->triggerAction(QWebEnginePage::Redo); break;
    case commands::EditAction::Cut: target->triggerAction(QWebEnginePage::Cut); break;
    case commands::EditAction::Copy: target->triggerAction(QWebEnginePage::Copy); break;
    case commands::EditAction::Paste: target->triggerAction(QWebEnginePage::Paste); break;
    case commands::EditAction::SelectAll: target->triggerAction(QWebEnginePage::SelectAll); break;
  }
}

}  // namespace quillomar::shell::qt
