// SPDX-License-Identifier: MIT
// The desktop's message bus, as the program uses it: method calls with a time limit, signals, and
// names that appear and vanish. Every operation is asynchronous and never waits on the bus.
//
// Threads: everything here is made, called and destroyed on the event-loop thread, the thread that
// runs the default GLib main context (Qt on Linux runs that context under its event loop; unit
// tests iterate it themselves). Every handler runs there too, later, from the event loop, never
// from inside the call that registered it.
//
// Ownership: a Pending, a Subscription and a NameWatch end what they stand for when destroyed;
// after that their handler never runs. A Bus stays connected while a shared_ptr to it lives; the
// handles it gave out hold it too.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/dbus_value.h"

namespace quillomar::platform {

// What the bus answers when a call fails: the D-Bus error name ("org.freedesktop.DBus.Error.
// ServiceUnknown", or "org.freedesktop.DBus.Error.NoReply" for a call that took longer than its
// limit, or was not sent) and the text that came with it.
struct CallError {
  std::string name;
  std::string message;
};

// A reply's arguments as a tuple, or the error.
struct Reply {
  Value arguments;
  std::optional<CallError> error;
  bool ok() const { return !error; }
};

struct MethodCall {
  std::string destination;  // a well-known or unique bus name
  std::string path;
  std::string interface;
  std::string method;
  Value arguments;  // a tuple
  // When false, a call to a name that nobody owns fails instead of starting the service that the
  // bus knows for the name. Asking whether something runs must not start it.
  bool start_service = true;
};

// Which signals to hear; an empty field matches everything.
struct SignalMatch {
  std::string sender;  // a well-known name follows its current owner
  std::string path;
  std::string interface;
  std::string member;
};

struct Signal {
  std::string sender;  // the unique name that sent it
  std::string path;
  std::string interface;
  std::string member;
  Value arguments;  // a tuple
};

// A handle that ends something asynchronous when destroyed or reset.
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::function<void()> end) : end_(std::move(end)) {}
  Handle(Handle&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      end_ = std::exchange(other.end_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  void reset() {
    if (auto end = std::exchange(end_, nullptr)) end();
  }
  bool active() const { return bool(end_); }

 private:
  std::function<void()> end_;
};

// A call or connection on its way: destroying it cancels it, and its handler does not run.
using Pending = Handle;
using Subscription = Handle;
using NameWatch = Handle;

class Bus {
 public:
  virtual ~Bus() = default;

  // Sends call; on_reply runs once, with the reply or its error, within about timeout (a service
  // that never answers gives NoReply then). The handler may drop the Pending it came from.
  [[nodiscard]] virtual Pending call(const MethodCall& call, std::chrono::milliseconds timeout,
                                     std::function<void(Reply)> on_reply) = 0;

  // on_signal runs for every matching signal until the Subscription goes. With a well-known name
  // as sender, only signals from that name's current owner are heard (not those another peer
  // sends to this connection in its name), from the moment the owner is known, a round trip on.
  [[nodiscard]] virtual Subscription subscribe(const SignalMatch& match,
                                               std::function<void(const Signal&)> on_signal) = 0;

  // on_change runs with true when name gets an owner (also at once, from the event loop, when it
  // has one now) and with false when it has none (also at first, when it has none now). Never
  // starts the name's service.
  [[nodiscard]] virtual NameWatch watch_name(const std::string& name, std::function<void(bool owned)> on_change) = 0;

  // This connection's unique name on the bus (":1.42").
  virtual std::string unique_name() const = 0;
};

// Connects to the session bus of this login (DBUS_SESSION_BUS_ADDRESS); on_connected runs once with
// the bus or the reason there is none (no session bus, refused, or no answer within timeout).
[[nodiscard]] Pending connect_session_bus(std::chrono::milliseconds timeout,
                                          std::function<void(base::Result<std::shared_ptr<Bus>>)> on_connected);

// The same for the message bus at address ("unix:path=/run/...").
[[nodiscard]] Pending connect_bus(const std::string& address, std::chrono::milliseconds timeout,
                                  std::function<void(base::Result<std::shared_ptr<Bus>>)> on_connected);

}  // namespace quillomar::platform
