// SPDX-License-Identifier: MIT
// The X11 way to a desktop-wide key: a passive grab on the root window, over a connection of its
// own. Everything that talks to the X server runs on the grab's thread; what it finds is handed to
// the event loop through GLib's main context.
#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "base/threads.h"
#include "platform/global_shortcut.h"

namespace quillomar::platform {
namespace {

constexpr std::uint32_t kNumLockKeysym = 0xff7f;
constexpr std::uint8_t kBadAccess = 10;

// The handlers, shared by the handle and the work it queued to the event loop. Only the event-loop
// thread reads or clears them, so a handle destroyed there is never called back afterwards.
struct Receiver {
  ShortcutHandlers handlers;
  bool alive = true;
};

// Runs work on the event loop of context; it finds receiver gone if the handle went meanwhile.
void deliver(GMainContext* context, std::shared_ptr<Receiver> receiver, std::function<void(Receiver&)> work) {
  struct Task {
    std::shared_ptr<Receiver> receiver;
    std::function<void(Receiver&)> work;
  };
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* task = static_cast<Task*>(data);
        if (task->receiver->alive) task->work(*task->receiver);
        return G_SOURCE_REMOVE;
      },
      new Task{std::move(receiver), std::move(work)}, [](gpointer data) { delete static_cast<Task*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// Every keycode that gives keysym without Shift (the first column of the keyboard map).
std::vector<xcb_keycode_t> keycodes_of(xcb_connection_t* connection, std::uint32_t keysym) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const int count = setup->max_keycode - setup->min_keycode + 1;
  ReplyPtr<xcb_get_keyboard_mapping_reply_t> map(
      xcb_get_keyboard_mapping_reply(
          connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
          nullptr),
      &std::free);
  std::vector<xcb_keycode_t> found;
  if (!map || map->keysyms_per_keycode == 0) return found;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
  for (int code = 0; code < count; ++code) {
    const int at = code * map->keysyms_per_keycode;
    if (at < length && syms[at] == keysym) found.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + code));
  }
  return found;
}

// The modifier that NumLock sets (Mod2 on most keyboards); 0 when no modifier holds it.
std::uint16_t num_lock_mask(xcb_connection_t* connection) {
  const std::vector<xcb_keycode_t> num_lock = keycodes_of(connection, kNumLockKeysym);
  ReplyPtr<xcb_get_modifier_mapping_reply_t> map(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
  if (!map || num_lock.empty()) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->keycodes_per_modifier; ++i) {
      const xcb_keycode_t code = codes[modifier * map->keycodes_per_modifier + i];
      for (xcb_keycode_t wanted : num_lock) {
        if (code != 0 && code == wanted) return static_cast<std::uint16_t>(1u << modifier);
      }
    }
  }
  return 0;
}

class X11KeyGrab : public GlobalShortcut {
 public:
  X11KeyGrab(std::string display, X11KeyChord chord, ShortcutHandlers handlers)
      : receiver_(std::make_shared<Receiver>(Receiver{std::move(handlers)})),
        context_(g_main_context_ref_thread_default()),
        wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        thread_(std::in_place, [this, display = std::move(display), chord = std::move(chord)](std::stop_token stop) {
          run(display, chord, stop);
        }) {}

  ~X11KeyGrab() override {
    receiver_->alive = false;
    receiver_->handlers = {};
    // The thread is stopped and joined here, before the descriptor and the context go.
    thread_.reset();
    if (wake_ >= 0) ::close(wake_);
    g_main_context_unref(context_);
  }

 private:
  void report(ShortcutState state, std::string detail) {
    deliver(context_, receiver_, [state, detail = std::move(detail)](Receiver& r) {
      if (r.handlers.on_state) r.handlers.on_state(state, detail);
    });
  }

  void run(const std::string& display, const X11KeyChord& chord, std::stop_token stop) {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return report(ShortcutState::Unavailable, "");
    }
    if (grab(connection, screen_number, chord)) watch(connection, stop);
    xcb_disconnect(connection);  // gives every grab up
  }

  // Grabs every combination; answers whether all are held (else none is, and the state is told).
  bool grab(xcb_connection_t* connection, int screen_number, const X11KeyChord& chord) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
      report(ShortcutState::Unavailable, "");
      return false;
    }
    root_ = screens.data->root;
    keycodes_ = keycodes_of(connection, chord.keysym);
    if (keycodes_.empty()) {
      report(ShortcutState::Unavailable, "");
      return false;
    }
    const std::uint16_t num_lock = num_lock_mask(connection);
    ignored_ = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock);
    modifiers_ = chord.modifiers;
    const std::array<std::uint16_t, 4> locks = {0, XCB_MOD_MASK_LOCK, num_lock,
                                                static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock)};
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t code : keycodes_) {
      for (std::size_t i = 0; i < locks.size(); ++i) {
        if (i == 2 && num_lock == 0) break;  // without NumLock the last two repeat the first two
        cookies.push_back(xcb_grab_key_checked(connection, 1, root_, static_cast<std::uint16_t>(modifiers_ | locks[i]),
                                               code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
      }
    }
    bool taken = false;
    bool failed = false;
    for (xcb_void_cookie_t cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        (error->error_code == kBadAccess ? taken : failed) = true;
        std::free(error);
      }
    }
    if (taken || failed) {
      for (xcb_keycode_t code : keycodes_) xcb_ungrab_key(connection, code, root_, XCB_MOD_MASK_ANY);
      xcb_flush(connection);
      report(taken ? ShortcutState::Refused : ShortcutState::Unavailable,
             taken ? std::string(chord.name) + " is held by another program: the key that shows and hides the window stays off"
                   : "");
      return false;
    }
    report(ShortcutState::Bound, "");
    return true;
  }

  void watch(xcb_connection_t* connection, std::stop_token stop) {
    std::stop_callback wake_on_stop(stop, [this] {
      const std::uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);
    });
    std::array<pollfd, 2> watched = {pollfd{xcb_get_file_descriptor(connection), POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
    while (!stop.stop_requested()) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        handle(event);
        std::free(event);
      }
      if (xcb_connection_has_error(connection)) return;  // the X server went away
      if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return;
    }
  }

  void handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_RELEASE) {
      last_release_ = reinterpret_cast<const xcb_key_release_event_t*>(event)->time;
      return;
    }
    if (type != XCB_KEY_PRESS) return;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if ((press->state & ~ignored_ & 0xff) != modifiers_) return;
    // A held key repeats as a release and a press with the same time: one toggle per press.
    if (press->time == last_release_) return;
    deliver(context_, receiver_, [](Receiver& r) {
      if (r.handlers.on_pressed) r.handlers.on_pressed();
    });
  }

  std::shared_ptr<Receiver> receiver_;
  GMainContext* context_;
  int wake_;
  // Used by the thread alone.
  xcb_window_t root_ = XCB_NONE;
  std::vector<xcb_keycode_t> keycodes_;
  std::uint16_t modifiers_ = 0;
  std::uint16_t ignored_ = 0;
  xcb_timestamp_t last_release_ = 0;
  std::optional<base::StoppableThread> thread_;  // last: starts once the members it uses exist
};

}  // namespace

std::unique_ptr<GlobalShortcut> grab_x11_shortcut(const std::string& display, const X11KeyChord& chord,
                                                  ShortcutHandlers handlers) {
  return std::make_unique<X11KeyGrab>(display, chord, std::move(handlers));
}

}  // namespace quillomar::platform
