// SPDX-License-Identifier: MIT
// The desktop's global-shortcuts portal: register the application's id (where the portal asks
// for one), create a session, bind the one shortcut in it, and hear its activations. Each of the
// portal's requests answers through a Response signal on a request object whose path the
// program can tell beforehand from its own unique name and a token it chooses, so the program
// listens there before it asks and never misses a quick answer.
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "platform/dbus.h"
#include "platform/global_shortcut.h"

namespace quillomar::platform {
namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kRegistryInterface[] = "org.freedesktop.host.portal.Registry";

// What the portal's Response carries in its first argument.
constexpr std::uint32_t kResponseSuccess = 0;
constexpr std::uint32_t kResponseCancelled = 1;

// Tokens need only be unique within this connection.
std::string next_token() {
  static std::atomic<unsigned> counter{0};
  return "quillomar" + std::to_string(++counter);
}

// "/org/freedesktop/portal/desktop/request/1_42/TOKEN" for the unique name ":1.42".
std::string request_path(std::string sender, const std::string& token) {
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender) {
    if (c == '.') c = '_';
  }
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

class PortalShortcutSession : public GlobalShortcut {
 public:
  PortalShortcutSession(const std::string& bus_address, PortalShortcut shortcut, std::chrono::milliseconds timeout,
                        ShortcutHandlers handlers)
      : shortcut_(std::move(shortcut)), timeout_(timeout), handlers_(std::move(handlers)) {
    auto connected = [this](base::Result<std::shared_ptr<Bus>> bus) {
      if (!bus) return finish(ShortcutState::Unavailable);
      bus_ = bus.value();
      register_app();
    };
    step_ = bus_address.empty() ? connect_session_bus(timeout_, connected)
                                : connect_bus(bus_address, timeout_, connected);
  }

  ~PortalShortcutSession() override {
    // Closing the session gives the shortcut up at once, not only when the connection ends. The
    // call keeps its own handle until its reply (a dropped handle would cancel it unsent).
    if (bus_ && !session_.empty()) {
      MethodCall close{kPortal, session_, "org.freedesktop.portal.Session", "Close", Value::tuple({}), false};
      auto call = std::make_shared<Pending>();
      *call = bus_->call(close, timeout_, [call](Reply) { call->reset(); });
    }
  }

 private:
  // Newer portals tell host applications apart by an id they register before any other request;
  // older ones have no registry and answer an error, which changes nothing.
  void register_app() {
    if (shortcut_.app_id.empty()) return create_session();
    MethodCall call{kPortal, kPortalPath, kRegistryInterface, "Register",
                    Value::tuple({Value::string(shortcut_.app_id), Value::dict({})})};
    step_ = bus_->call(call, timeout_, [this](Reply reply) {
      if (!reply.ok() && reply.error->name == "org.freedesktop.DBus.Error.ServiceUnknown") {
        return finish(ShortcutState::Unavailable);
      }
      create_session();
    });
  }

  void create_session() {
    const std::string token = next_token();
    Value options = Value::dict({{"handle_token", Value::string(token)},
                                 {"session_handle_token", Value::string(next_token())}});
    ask(token, "CreateSession", Value::tuple({std::move(options)}), [this](const Value& results) {
      const Value* handle = results.find("session_handle");
      std::optional<std::string_view> path = handle ? handle->unboxed().as_string() : std::nullopt;
      if (!path || path->empty()) return finish(ShortcutState::Unavailable);
      session_ = std::string(*path);
      listen_for_activations();
      bind();
    });
  }

  void bind() {
    const std::string token = next_token();
    Value properties = Value::dict({{"description", Value::string(shortcut_.description)},
                                    {"preferred_trigger", Value::string(shortcut_.preferred_trigger)}});
    Value shortcuts =
        Value::array("(sa{sv})", {Value::tuple({Value::string(shortcut_.id), std::move(properties)})});
    Value arguments = Value::tuple({Value::object_path(session_), std::move(shortcuts), Value::string(""),
                                    Value::dict({{"handle_token", Value::string(token)}})});
    ask(token, "BindShortcuts", std::move(arguments), [this](const Value&) { finish(ShortcutState::Bound); });
  }

  // Calls method with arguments and hands the results of its successful Response to on_success;
  // any other outcome ends the attempt.
  void ask(const std::string& token, const std::string& method, Value arguments,
           std::function<void(const Value&)> on_success) {
    listen_for_response(request_path(bus_->unique_name(), token), on_success);
    MethodCall call{kPortal, kPortalPath, kShortcutsInterface, method, std::move(arguments)};
    step_ = bus_->call(call, timeout_, [this, on_success](Reply reply) {
      if (!reply.ok()) return finish(ShortcutState::Unavailable);
      // A portal older than the request path rule names another request object: listen there.
      const Value* handle = reply.arguments.item(0);
      std::optional<std::string_view> path = handle ? handle->as_string() : std::nullopt;
      if (path && *path != response_path_) listen_for_response(std::string(*path), on_success);
    });
  }

  void listen_for_response(const std::string& path, std::function<void(const Value&)> on_success) {
    response_path_ = path;
    response_ = bus_->subscribe({kPortal, path, kRequestInterface, "Response"},
                                [this, on_success = std::move(on_success)](const Signal& signal) {
                                  const Value* code = signal.arguments.item(0);
                                  const Value* results = signal.arguments.item(1);
                                  if (!code || !code->as_uint32() || !results) return;
                                  // Dropping the subscription drops this very handler: keep it.
                                  auto keep = on_success;
                                  Subscription done = std::move(response_);
                                  if (*code->as_uint32() == kResponseSuccess) return keep(*results);
                                  if (*code->as_uint32() == kResponseCancelled) {
                                    return finish(ShortcutState::Refused,
                                                  "the desktop's dialog was cancelled: the key that shows and "
                                                  "hides the window stays off");
                                  }
                                  finish(ShortcutState::Unavailable);
                                });
  }

  void listen_for_activations() {
    activated_ = bus_->subscribe({kPortal, kPortalPath, kShortcutsInterface, "Activated"}, [this](const Signal& signal) {
      const Value* session = signal.arguments.item(0);
      const Value* id = signal.arguments.item(1);
      if (!bound_ || !session || !id || session->as_string() != session_ || id->as_string() != shortcut_.id) return;
      if (handlers_.on_pressed) handlers_.on_pressed();
    });
  }

  void finish(ShortcutState state, const std::string& detail = "") {
    if (std::exchange(finished_, true)) return;
    bound_ = state == ShortcutState::Bound;
    if (!bound_) activated_.reset();
    auto on_state = handlers_.on_state;
    if (on_state) on_state(state, detail);  // may destroy this object: nothing of it is used after
  }

  const PortalShortcut shortcut_;
  const std::chrono::milliseconds timeout_;
  ShortcutHandlers handlers_;
  std::shared_ptr<Bus> bus_;
  std::string session_;
  std::string response_path_;
  bool finished_ = false;
  bool bound_ = false;
  Pending step_;
  Subscription response_;
  Subscription activated_;
};

}  // namespace

std::unique_ptr<GlobalShortcut> bind_portal_shortcut(const std::string& bus_address, const PortalShortcut& shortcut,
                                                     std::chrono::milliseconds timeout, ShortcutHandlers handlers) {
  return std::make_unique<PortalShortcutSession>(bus_address, shortcut, timeout, std::move(handlers));
}

}  // namespace quillomar::platform
