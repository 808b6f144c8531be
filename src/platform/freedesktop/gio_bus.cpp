// SPDX-License-Identifier: MIT
// The message bus over GIO's GDBus. Every GDBus callback is dispatched on the main context that was
// the thread's default when the request was made: on the event-loop thread.
#include <gio/gio.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/dbus.h"
#include "platform/freedesktop/gio_connection.h"
#include "platform/freedesktop/gvariant_value.h"

namespace quillomar::platform {
namespace {

using freedesktop::from_gvariant;
using freedesktop::to_gvariant;

// Turns Bus requests into GDBus calls and GDBus callbacks back into the caller's handlers. Each
// request gives GLib a heap-allocated context, freed by the completion callback or a destroy
// notify, while the returned handle can end the request early. For calls and connections, both
// sides share a state object whose handler is emptied by whichever comes first, the outcome or the
// cancellation, so it runs at most once. Connecting goes through start_connecting to connected,
// which wraps the connection in a GioBus; handles of subscriptions and name watches then keep that
// bus alive.
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";
constexpr char kDisconnected[] = "org.freedesktop.DBus.Error.Disconnected";

// Runs work once from the event loop of the calling thread, so that no handler runs inside the
// request that registered it.
void post(std::function<void()> work) {
  GSource* source = g_idle_source_new();
  auto* box = new std::function<void()>(std::move(work));
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      box, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(source, context);
  // The context took its own reference when the source was attached. The destroy notify deletes
  // box once the source is gone, whether or not work has run.
  g_source_unref(source);
  g_main_context_unref(context);
}

// An error sent by the peer keeps its D-Bus name, and the prefix GDBus puts before the message is
// stripped from a copy, since error is const. Errors raised locally have no such name: a timeout
// becomes NoReply, a closed connection Disconnected, and the rest get the name GDBus encodes for
// them.
CallError call_error(const GError* error) {
  if (g_dbus_error_is_remote_error(error)) {
    char* name = g_dbus_error_get_remote_error(error);
    GError* copy = g_error_copy(error);
    g_dbus_error_strip_remote_error(copy);
    CallError out{name, copy->message};
    g_free(name);
    g_error_free(copy);
    return out;
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return {kNoReply, error->message};
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) return {kDisconnected, error->message};
  char* name = g_dbus_error_encode_gerror(error);
  CallError out{name, error->message};
  g_free(name);
  return out;
}

// One call's handler and what cancels it; shared by the GDBus callback and the Pending.
struct CallState {
  // Empty once the call was answered or cancelled, so both the callback and the posted failure
  // test it before running it.
  std::function<void(Reply)> on_reply;
  GCancellable* cancellable = g_cancellable_new();
  ~CallState() { g_object_unref(cancellable); }
};

// A subscription's handler, and for a well-known sender the unique name that owns it now: the
// bus daemon routes broadcasts by its match rule, but a peer may send a signal to this connection
// directly, naming any sender; only the owner's signals are passed on.
struct SignalState {
  std::function<void(const Signal&)> on_signal;
  // Set only for a well-known name. A unique name such as ":1.42" does not pass to another peer,
  // and an empty sender matches everyone, so neither needs a watch.
  bool by_owner = false;
  std::string owner{};
  guint owner_watch = 0;
};

struct NameState {
  std::function<void(bool)> on_change;
};

class GioBus : public Bus, public std::enable_shared_from_this<GioBus> {
 public:
  // Takes over the caller's reference to connection; the destructor gives it back.
  explicit GioBus(GDBusConnection* connection) : connection_(connection) {
    // A bus that goes away must not end the program (GIO's shared session connection would).
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
  }
  ~GioBus() override { g_object_unref(connection_); }

  Pending call(const MethodCall& call, std::chrono::milliseconds timeout,
               std::function<void(Reply)> on_reply) override {
    auto state = std::make_shared<CallState>();
    state->on_reply = std::move(on_reply);
    GVariant* arguments = to_gvariant(call.arguments);
    // Checked here because GDBus treats a malformed name or path as a programming error and
    // returns without running the callback: on_reply would never run and holder would leak.
    const bool valid = arguments && g_variant_is_of_type(arguments, G_VARIANT_TYPE_TUPLE) &&
                       g_dbus_is_name(call.destination.c_str()) && g_variant_is_object_path(call.path.c_str()) &&
                       g_dbus_is_interface_name(call.interface.c_str()) && g_dbus_is_member_name(call.method.c_str());
    if (!valid) {
      if (arguments) g_variant_unref(arguments);
      post([state] {
        // The Pending may have been dropped between posting and now, which leaves on_reply empty.
        if (auto handler = std::exchange(state->on_reply, nullptr)) {
          handler({Value::tuple({}), CallError{kInvalidArgs, "the call cannot be sent as it is"}});
        }
      });
      return cancel_handle(state);
    }
    const auto flags = call.start_service ? G_DBUS_CALL_FLAGS_NONE : G_DBUS_CALL_FLAGS_NO_AUTO_START;
    // GDBus reads -1 as its own default limit, so a timeout of 0 or less becomes 1 ms.
    const gint limit = gint(std::max<std::int64_t>(1, timeout.count()));
    // The bus goes with the call, so that a reply finds it.
    auto* holder = new std::pair<std::shared_ptr<GioBus>, std::shared_ptr<CallState>>(shared_from_this(), state);
    g_dbus_connection_call(connection_, call.destination.c_str(), call.path.c_str(), call.interface.c_str(),
                           call.method.c_str(), arguments, nullptr, flags, limit, state->cancellable, &call_done,
                           holder);
    g_variant_unref(arguments);
    return cancel_handle(state);
  }

  Subscription subscribe(const SignalMatch& match, std::function<void(const Signal&)> on_signal) override {
    // GDBus takes null as "match anything", while an empty string is not a valid name. The
    // pointers are good only while match lives.
    auto field = [](const std::string& text) { return text.empty() ? nullptr : text.c_str(); };
    const bool valid = (match.sender.empty() || g_dbus_is_name(match.sender.c_str())) &&
                       (match.path.empty() || g_variant_is_object_path(match.path.c_str())) &&
                       (match.interface.empty() || g_dbus_is_interface_name(match.interface.c_str())) &&
                       (match.member.empty() || g_dbus_is_member_name(match.member.c_str()));
    // A malformed match gives an inactive handle and no error; on_signal never runs.
    if (!valid) return {};
    auto* state = new SignalState;
    state->on_signal = std::move(on_signal);
    if (!match.sender.empty() && match.sender.front() != ':') {
      state->by_owner = true;
      // No destroy notify is given for the watch: the signal subscription below owns state, and a
      // second one would delete it twice.
      state->owner_watch = g_bus_watch_name_on_connection(
          connection_, match.sender.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
            static_cast<SignalState*>(data)->owner = owner;
          },
          [](GDBusConnection*, const gchar*, gpointer data) { static_cast<SignalState*>(data)->owner.clear(); }, state,
          nullptr);
    }
    const guint id = g_dbus_connection_signal_subscribe(
        connection_, field(match.sender), field(match.interface), field(match.member), field(match.path), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &signal_heard, state, [](gpointer data) { delete static_cast<SignalState*>(data); });
    // Copied so that the handle can stop the watch without reading state, which belongs to the
    // subscription.
    const guint owner_watch = state->owner_watch;
    return Subscription([bus = shared_from_this(), id, owner_watch] {
      // The watch goes first: the state it points to goes with the subscription.
      if (owner_watch) g_bus_unwatch_name(owner_watch);
      g_dbus_connection_signal_unsubscribe(bus->connection_, id);
    });
  }

  NameWatch watch_name(const std::string& name, std::function<void(bool owned)> on_change) override {
    // A malformed name gives an inactive handle, and on_change runs with neither true nor false.
    if (!g_dbus_is_name(name.c_str())) return {};
    auto* state = new NameState{std::move(on_change)};
    const guint id = g_bus_watch_name_on_connection(
        connection_, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<NameState*>(data)->on_change(true); },
        [](GDBusConnection*, const gchar*, gpointer data) { static_cast<NameState*>(data)->on_change(false); }, state,
        [](gpointer data) { delete static_cast<NameState*>(data); });
    return NameWatch([bus = shared_from_this(), id] { g_bus_unwatch_name(id); });
  }

  GDBusConnection* connection() const { return connection_; }

  std::string unique_name() const override {
    const char* name = g_dbus_connection_get_unique_name(connection_);
    return name ? name : "";
  }

 private:
  // Emptying on_reply comes first because GDBus still runs call_done after a cancellation, with an
  // error nobody should hear. Once the call has ended, both steps have no effect.
  static Pending cancel_handle(const std::shared_ptr<CallState>& state) {
    return Pending([state] {
      state->on_reply = nullptr;
      g_cancellable_cancel(state->cancellable);
    });
  }

  static void call_done(GObject* source, GAsyncResult* result, gpointer data) {
    // Frees the holder on every return, after the handler has run, so the bus outlives the handler
    // even when the caller has let go of it.
    std::unique_ptr<std::pair<std::shared_ptr<GioBus>, std::shared_ptr<CallState>>> holder(
        static_cast<std::pair<std::shared_ptr<GioBus>, std::shared_ptr<CallState>>*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // Moved to a local because the handler may drop its own Pending, which empties on_reply; the
    // function would otherwise be destroyed while running.
    auto handler = std::exchange(holder->second->on_reply, nullptr);
    if (reply) {
      if (handler) handler({from_gvariant(reply), std::nullopt});
      g_variant_unref(reply);
      return;
    }
    if (handler) handler({Value::tuple({}), call_error(error)});
    g_error_free(error);
  }

  static void signal_heard(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* member, GVariant* arguments, gpointer data) {
    auto* state = static_cast<SignalState*>(data);
    const std::string from = sender ? sender : "";
    // With owner ":1.7", a signal from ":1.9" stops here. An empty owner, not yet known or
    // vanished, lets nothing through, not even a signal without a sender.
    if (state->by_owner && (state->owner.empty() || from != state->owner)) return;
    const Signal signal{from, path, interface, member, from_gvariant(arguments)};
    state->on_signal(signal);
  }

  GDBusConnection* connection_;
};

// A connection on its way, with its time limit.
struct ConnectState {
  std::function<void(base::Result<std::shared_ptr<Bus>>)> on_connected;
  GCancellable* cancellable = g_cancellable_new();
  GSource* deadline = nullptr;

  // The deadline goes first, so it cannot fire after an outcome. A second call finds no handler
  // and only discards its result.
  void finish(base::Result<std::shared_ptr<Bus>> result) {
    end_deadline();
    if (auto handler = std::exchange(on_connected, nullptr)) handler(std::move(result));
  }
  void end_deadline() {
    // Reached from finish, the handle and the destructor, possibly in turn; the null pointer makes
    // repeats harmless.
    if (!deadline) return;
    g_source_destroy(deadline);
    g_source_unref(deadline);
    deadline = nullptr;
  }
  ~ConnectState() {
    end_deadline();
    g_object_unref(cancellable);
  }
};

using ConnectFinish = GDBusConnection* (*)(GAsyncResult*, GError**);

// One callback serves both ways of connecting; the matching GIO finish function is a template
// argument, since data carries only the state.
template <ConnectFinish finish_connect>
void connected(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<ConnectState>> state(static_cast<std::shared_ptr<ConnectState>*>(data));
  GError* error = nullptr;
  GDBusConnection* connection = finish_connect(result, &error);
  // A cancelled attempt also arrives here as an error; finish then finds on_connected empty and
  // reports nothing.
  if (!connection) {
    (*state)->finish(base::Error{std::string("no message bus: ") + error->message});
    g_error_free(error);
    return;
  }
  auto bus = std::make_shared<GioBus>(connection);
  // Cancelled or past its time: the connection is dropped with the bus.
  if (!(*state)->on_connected) return;
  (*state)->finish(std::shared_ptr<Bus>(std::move(bus)));
}

std::shared_ptr<ConnectState> start_connecting(std::chrono::milliseconds timeout,
                                               std::function<void(base::Result<std::shared_ptr<Bus>>)> on_connected) {
  auto state = std::make_shared<ConnectState>();
  state->on_connected = std::move(on_connected);
  state->deadline = g_timeout_source_new(guint(std::max<std::int64_t>(1, timeout.count())));
  // Weak, because state holds the source: a strong pointer in the source's data would close a
  // cycle and keep an abandoned state alive until the deadline.
  auto* weak = new std::weak_ptr<ConnectState>(state);
  g_source_set_callback(
      state->deadline,
      [](gpointer data) -> gboolean {
        if (auto state = static_cast<std::weak_ptr<ConnectState>*>(data)->lock()) {
          // Stops the GIO request as well. Its callback still comes later, but finish has emptied
          // on_connected by then, so the caller hears only of the timeout.
          g_cancellable_cancel(state->cancellable);
          state->finish(base::Error{"the message bus did not answer in time"});
        }
        return G_SOURCE_REMOVE;
      },
      weak, [](gpointer data) { delete static_cast<std::weak_ptr<ConnectState>*>(data); });
  GMainContext* context = g_main_context_ref_thread_default();
  g_source_attach(state->deadline, context);
  g_main_context_unref(context);
  return state;
}

// The closure shares ownership of state, so it can be run after the attempt has ended; it then
// changes nothing the caller can notice.
Pending connect_handle(const std::shared_ptr<ConnectState>& state) {
  return Pending([state] {
    state->on_connected = nullptr;
    state->end_deadline();
    g_cancellable_cancel(state->cancellable);
  });
}

}  // namespace

namespace freedesktop {

GDBusConnection* gio_connection(Bus& bus) {
  // The cast yields null for any Bus that is not a GioBus.
  auto* gio = dynamic_cast<GioBus*>(&bus);
  return gio ? gio->connection() : nullptr;
}

}  // namespace freedesktop

Pending connect_session_bus(std::chrono::milliseconds timeout,
                            std::function<void(base::Result<std::shared_ptr<Bus>>)> on_connected) {
  auto state = start_connecting(timeout, std::move(on_connected));
  // connected deletes the heap-allocated shared_ptr, which keeps state alive until GIO calls back,
  // even when the Pending is dropped at once.
  g_bus_get(G_BUS_TYPE_SESSION, state->cancellable, &connected<g_bus_get_finish>,
            new std::shared_ptr<ConnectState>(state));
  return connect_handle(state);
}

Pending connect_bus(const std::string& address, std::chrono::milliseconds timeout,
                    std::function<void(base::Result<std::shared_ptr<Bus>>)> on_connected) {
  auto state = start_connecting(timeout, std::move(on_connected));
  if (!g_dbus_is_supported_address(address.c_str(), nullptr)) {
    // Posted so that on_connected does not run before the caller has its Pending. The deadline is
    // already ticking, and finish lets just one of the two outcomes through.
    post([state] { state->finish(base::Error{"not a message bus address"}); });
    return connect_handle(state);
  }
  // The first flag takes the client's side of the authentication; the second has GDBus say Hello
  // to the bus, which gives the connection its unique name.
  const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  g_dbus_connection_new_for_address(address.c_str(), flags, nullptr, state->cancellable,
                                    &connected<g_dbus_connection_new_for_address_finish>,
                                    new std::shared_ptr<ConnectState>(state));
  return connect_handle(state);
}

}  // namespace quillomar::platform
