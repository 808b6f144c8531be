// SPDX-License-Identifier: MIT
#include "qt/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <chrono>
#include <vector>

#include "base/threads.h"
#include "qt/gui_thread.h"

#if QUILLOMAR_HAS_XCB
#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#endif

namespace quillomar::shell::qt {
namespace {

using Done = std::function<void(std::optional<QString>)>;

// Callers waiting for the read under way; empty when none is.
std::vector<std::pair<QPointer<QObject>, Done>>& waiting() {
  static std::vector<std::pair<QPointer<QObject>, Done>> callers;
  return callers;
}

void answer_all(const std::optional<QString>& text) {
  auto callers = std::move(waiting());
  waiting().clear();
  for (auto& [context, done] : callers) {
    if (context) done(text);
  }
}

#if QUILLOMAR_HAS_XCB
// How long another program may take to hand over its clipboard, and how much of it is taken.
constexpr std::chrono::milliseconds kClipboardReadLimit{5000};
constexpr std::size_t kClipboardTextLimit = 16 * 1024 * 1024;

template <class Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The next event of connection, waiting until deadline at most; null at the deadline or when
// the connection broke.
xcb_generic_event_t* next_event(xcb_connection_t* connection, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection)) return event;
    if (xcb_connection_has_error(connection)) return nullptr;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    ::poll(&fd, 1, int(left.count()));
  }
}

// Takes the window's property (and deletes it, which tells an incremental sender to go on):
// appends its bytes to text; answers its type, or nothing when it could not be read.
std::optional<xcb_atom_t> take_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                        std::string& text) {
  XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                              uint32_t(kClipboardTextLimit / 4 + 1)),
                             nullptr),
      &std::free);
  if (!reply) return std::nullopt;
  const int length = xcb_get_property_value_length(reply.get());
  text.append(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(length));
  xcb_flush(connection);
  return reply->type;
}

// Asks the clipboard's owner for UTF-8 text, as the desktop's clipboard convention has it, also
// when it comes in parts (INCR).
std::optional<std::string> read_x11_clipboard() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection, &xcb_disconnect);
  if (xcb_connection_has_error(connection)) return std::nullopt;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return std::nullopt;
  const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
  const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
  const xcb_atom_t incr = atom(connection, "INCR");
  const xcb_atom_t property = atom(connection, "QUILLOMAR_CLIPBOARD");
  if (clipboard == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE || property == XCB_ATOM_NONE) return std::nullopt;
  const xcb_window_t window = xcb_generate_id(connection);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  xcb_convert_selection(connection, window, clipboard, utf8, property, XCB_CURRENT_TIME);
  xcb_flush(connection);

  const auto deadline = std::chrono::steady_clock::now() + kClipboardReadLimit;
  std::string text;
  bool incremental = false;
  while (xcb_generic_event_t* raw = next_event(connection, deadline)) {
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
    const uint8_t type = event->response_type & 0x7f;
    if (!incremental && type == XCB_SELECTION_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(raw);
      // No owner, or an owner without UTF-8 text: an empty clipboard, as Qt reads it.
      if (notify->property == XCB_ATOM_NONE) return std::string();
      const auto got = take_property(connection, window, property, text);
      if (!got) return std::nullopt;
      if (*got != incr) return text;
      text.clear();
      incremental = true;
    } else if (incremental && type == XCB_PROPERTY_NOTIFY) {
      const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
      if (change->atom != property || change->state != XCB_PROPERTY_NEW_VALUE) continue;
      const std::size_t before = text.size();
      if (!take_property(connection, window, property, text)) return std::nullopt;
      if (text.size() == before) return text;  // the empty part ends the transfer
      if (text.size() > kClipboardTextLimit) return std::nullopt;
    }
  }
  return std::nullopt;
}
#endif

}  // namespace

void read_clipboard_text(QObject* context, Done done) {
  QClipboard* clipboard = QGuiApplication::clipboard();
#if QUILLOMAR_HAS_XCB
  if (QGuiApplication::platformName() == QLatin1String("xcb") && !clipboard->ownsClipboard()) {
    const bool started = !waiting().empty();
    waiting().emplace_back(context, std::move(done));
    if (started) return;
    QObject* app = QGuiApplication::instance();
    base::spawn_detached([app] {
      std::optional<std::string> text = read_x11_clipboard();
      run_on_gui(app, [text = std::move(text)] {
        answer_all(text ? std::optional<QString>(QString::fromUtf8(text->data(), qsizetype(text->size())))
                        : std::nullopt);
      });
    });
    return;
  }
#endif
  done(clipboard->text());
}

}  // namespace quillomar::shell::qt
