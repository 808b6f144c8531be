// SPDX-License-Identifier: MIT
#include "qt/desktop_focus.h"

#include <QGuiApplication>
#include <QWidget>

#if QUILLOMAR_HAS_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#endif

namespace quillomar::shell::qt {
#if QUILLOMAR_HAS_XCB
namespace {

template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The window manager's active window, or nothing when it does not say.
std::optional<xcb_window_t> x11_active_window(xcb_connection_t* connection) {
  static const xcb_atom_t atom = [connection] {
    constexpr char kName[] = "_NET_ACTIVE_WINDOW";
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  }();
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return std::nullopt;
  XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, screen->root, atom, XCB_ATOM_WINDOW, 0, 1),
                             nullptr),
      &std::free);
  if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) != sizeof(xcb_window_t)) {
    return std::nullopt;
  }
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

}  // namespace
#endif

bool is_active_on_desktop(const QWidget& window) {
  if (!window.isVisible() || window.isMinimized()) return false;
#if QUILLOMAR_HAS_XCB
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    const WId id = window.internalWinId();  // never creates a native window
    if (id == 0) return false;
    if (std::optional<xcb_window_t> active = x11_active_window(x11->connection())) return *active == id;
  }
#endif
  return window.isActiveWindow();
}

}  // namespace quillomar::shell::qt
