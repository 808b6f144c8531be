// SPDX-License-Identifier: MIT
// The global-shortcuts portal client against a portal the test plays on a private bus: the
// requests it makes, how each answer of the desktop ends the attempt, and which activations count.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/global_shortcut.h"
#include "support/private_bus.h"

namespace quillomar::platform {
namespace {

using namespace std::chrono_literals;
using testing::BusService;
using testing::PrivateBus;
using testing::run_for;
using testing::run_until;

// Drives bind_portal_shortcut over a private D-Bus bus on which PlayedPortal acts as the desktop.
// The client's calls arrive in PlayedPortal::call, which logs them, replies with a request path
// and then sends the real result as a Response signal on that path. Behaviour selects how the
// portal deviates from the plain course. The fixture's callbacks store the one final state and
// count presses in Outcome, and the tests wait on that before checking it. A portal must own its
// name before the client binds, so tests create it first.
constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
// Incoming calls are matched against these signatures. The Request interface is absent because its
// Response signal is emitted without a registered object; the Session interface is looked up again
// in register_session().
constexpr char kXml[] = R"xml(<node>
<interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
    <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
</interface>
<interface name="org.freedesktop.host.portal.Registry">
  <method name="Register"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
</interface>
<interface name="org.freedesktop.portal.Session"><method name="Close"/></interface>
</node>)xml";
// Describes a portal that exists on the bus but offers only a different interface.
constexpr char kOtherXml[] = R"xml(<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
</interface></node>)xml";

// How the played portal behaves.
struct Behaviour {
  // Used for BindShortcuts alone; CreateSession is always answered with 0, so a failure set here
  // comes after a session exists.
  std::uint32_t bind_response = 0;  // 0 the user accepts, 1 cancels, 2 another failure
  // When false, Register is still logged but answered with an UnknownMethod error.
  bool registry = true;             // has org.freedesktop.host.portal.Registry
  // Answers on request paths of its own choosing, later (as the portals before the path rule did,
  // once the user had dealt with the dialog).
  bool old_request_paths = false;
  // The method call itself still returns a request path; only the Response signal is held back, as
  // when a dialog stays open.
  bool silent_bind = false;         // never answers BindShortcuts
};

// The looked-up text is borrowed from options. Returning a std::string copies it, so the caller
// may release options afterwards. A missing token gives an empty string.
std::string token_of(GVariant* options) {
  const char* token = nullptr;
  if (!g_variant_lookup(options, "handle_token", "&s", &token)) return "";
  return token;
}

class PlayedPortal {
 public:
  PlayedPortal(const std::string& address, Behaviour behaviour)
      : behaviour_(behaviour),
        service_(address, kPath, kXml, [this](const std::string& method, GVariant* parameters,
                                              GDBusMethodInvocation* invocation) {
          call(method, parameters, invocation);
        }) {
    service_.own(kPortal);
  }
  ~PlayedPortal() {
    // Unregistering needs the connection, so it comes before the reference is dropped. An id of 0
    // means that no session was ever registered.
    if (session_object_) g_dbus_connection_unregister_object(connection_, session_object_);
    if (connection_) g_object_unref(connection_);
  }

  // Works only after the client has made a call, since connection_ is taken from the first one.
  // The signal has no destination and so goes to whoever listens; telling sessions and ids apart
  // is left to the client. The timestamp is cast because the format's t reads a 64-bit argument.
  void activate(const std::string& session, const std::string& id) {
    g_dbus_connection_emit_signal(connection_, nullptr, kPath, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                                  g_variant_new("(ost@a{sv})", session.c_str(), id.c_str(), guint64(7),
                                                g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                  nullptr);
  }

  std::vector<std::string> calls;
  std::string session;
  std::string bound_id, bound_trigger, bound_description;

 private:
  void call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    // Keeps its own reference, as signals are sent on this connection long after the invocation
    // has been finished.
    if (!connection_) connection_ = G_DBUS_CONNECTION(g_object_ref(g_dbus_method_invocation_get_connection(invocation)));
    const std::string sender = g_dbus_method_invocation_get_sender(invocation);
    // Builds the caller's part of the path from its unique bus name: ":1.42" loses the colon and
    // becomes "1_42". With its own token added, a client can work out the request path before it
    // calls and listen there in time.
    std::string part = sender.substr(1);
    for (char& c : part) c = c == '.' ? '_' : c;
    calls.push_back(method);
    if (method == "Register") {
      if (!behaviour_.registry) {
        return g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no");
      }
      const char* app_id = nullptr;
      g_variant_get_child(parameters, 0, "&s", &app_id);
      // A successful registration is logged with its id, as in "Register io.example.app"; a
      // rejected one stays plain "Register".
      calls.back() += std::string(" ") + app_id;
      return g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    // The options are the only argument of CreateSession, but the fourth of BindShortcuts, after
    // session, shortcuts and parent window.
    GVariant* options = g_variant_get_child_value(parameters, method == "CreateSession" ? 0 : 3);
    std::string request = std::string(kPath) + "/request/" + part + "/" + token_of(options);
    g_variant_unref(options);
    // The call count keeps the paths distinct: after Register, CreateSession gets old2 and
    // BindShortcuts old3. The client can learn such a path only from the method's reply.
    if (behaviour_.old_request_paths) request = std::string(kPath) + "/request/old" + std::to_string(calls.size());
    // The reply must leave before the Response signal, since it carries the path on which an older
    // portal will answer.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    if (method == "CreateSession") {
      session = std::string(kPath) + "/session/" + part + "/s";
      // The session object is in place before the client hears its path, so a Close can be served
      // at once.
      register_session();
      GVariantBuilder results;
      g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_object_path(session.c_str()));
      return respond(request, 0, g_variant_builder_end(&results));
    }
    GVariant* shortcuts = g_variant_get_child_value(parameters, 1);
    // Only the first shortcut is read, so the client must send at least one.
    GVariant* first = g_variant_get_child_value(shortcuts, 0);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(first, "(&s@a{sv})", &id, &properties);
    // The id and the texts below are borrowed from the variants, so they are copied before the
    // references are released.
    bound_id = id;
    const char* text = nullptr;
    if (g_variant_lookup(properties, "preferred_trigger", "&s", &text)) bound_trigger = text;
    if (g_variant_lookup(properties, "description", "&s", &text)) bound_description = text;
    g_variant_unref(properties);
    g_variant_unref(first);
    g_variant_unref(shortcuts);
    // The shortcut has been recorded by now, so a test can still see that the bind call arrived.
    if (behaviour_.silent_bind) return;
    respond(request, behaviour_.bind_response, g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0));
  }

  void respond(const std::string& request, std::uint32_t code, GVariant* results) {
    // Takes a full reference in place of the floating one, because the signal may be sent only
    // after this method has returned. Emitting does not consume such a reference, so send releases
    // it itself and must run exactly once.
    GVariant* arguments = g_variant_ref_sink(g_variant_new("(u@a{sv})", code, results));
    auto send = [this, request, arguments] {
      g_dbus_connection_emit_signal(connection_, nullptr, request.c_str(), "org.freedesktop.portal.Request",
                                    "Response", arguments, nullptr);
      g_variant_unref(arguments);
    };
    if (!behaviour_.old_request_paths) return send();
    // The timer passes on just a pointer, so the callable moves to the heap and the destroy
    // notification deletes it. It holds a plain pointer to this portal, which must therefore
    // outlive the 200 ms.
    auto* later = new std::function<void()>(send);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 200,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          // Ends the timer after one run; a second would release the arguments twice.
          return G_SOURCE_REMOVE;
        },
        later, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  // The session object, which the client closes when it gives the shortcut up.
  void register_session() {
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
           GDBusMethodInvocation* invocation, gpointer data) {
          // Close ends up in the same log as the portal's own methods, which lets a test check
          // that it came last.
          static_cast<PlayedPortal*>(data)->calls.push_back(method);
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {}};
    session_object_ = g_dbus_connection_register_object(connection_, session.c_str(),
                                                        g_dbus_node_info_lookup_interface(node, "org.freedesktop.portal.Session"),
                                                        &vtable, this, nullptr, nullptr);
    // The registration holds its own reference to the interface description, so the parsed node
    // can go.
    g_dbus_node_info_unref(node);
  }

  Behaviour behaviour_;
  GDBusConnection* connection_ = nullptr;
  guint session_object_ = 0;
  // Declared last, so it is built after the members its callback uses and destroyed before them.
  BusService service_;
};

struct Outcome {
  // Empty until the client has answered, which is what answered() waits for and what the
  // open-dialog test expects to remain.
  std::optional<ShortcutState> state;
  std::string detail;
  int presses = 0;
};

class PortalShortcut : public ::testing::Test {
 protected:
  // As fixture members, the bus and the outcome outlive the portals and shortcuts local to each
  // test, so late callbacks still have somewhere to write.
  PrivateBus bus;
  Outcome outcome;

  std::unique_ptr<GlobalShortcut> bind(std::chrono::milliseconds timeout = 2s) {
    return bind_portal_shortcut(bus.address(), {"toggle-window", "Show or hide", "CTRL+ALT+q", "io.example.app"},
                                timeout,
                                {[this](ShortcutState state, const std::string& detail) {
                                   // An attempt may end only once; a second state would otherwise
                                   // silently overwrite the first.
                                   EXPECT_FALSE(outcome.state) << "a second answer";
                                   outcome.state = state;
                                   outcome.detail = detail;
                                 },
                                 [this] { ++outcome.presses; }});
  }
  bool answered() { return run_until([this] { return outcome.state.has_value(); }); }
};

TEST_F(PortalShortcut, BindsTheShortcutAndCountsItsActivationsOnly) {
  PlayedPortal portal(bus.address(), {});
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  EXPECT_EQ(*outcome.state, ShortcutState::Bound);
  // The order matters as well as the set: the application registers before it opens a session, and
  // binds within that session.
  EXPECT_EQ(portal.calls, (std::vector<std::string>{"Register io.example.app", "CreateSession", "BindShortcuts"}));
  EXPECT_EQ(portal.bound_id, "toggle-window");
  EXPECT_EQ(portal.bound_trigger, "CTRL+ALT+q");
  EXPECT_EQ(portal.bound_description, "Show or hide");

  portal.activate(portal.session, "toggle-window");
  ASSERT_TRUE(run_until([this] { return outcome.presses == 1; }));
  // Another session's, or another shortcut's, is not a press of this one.
  portal.activate(std::string(kPath) + "/session/other/s", "toggle-window");
  portal.activate(portal.session, "something-else");
  // Sent last on purpose. Signals from one connection arrive in order, so the two foreign ones
  // have been delivered before this one, and the extra 100 ms would reveal any surplus count.
  portal.activate(portal.session, "toggle-window");
  ASSERT_TRUE(run_until([this] { return outcome.presses == 2; }));
  run_for(100ms);
  EXPECT_EQ(outcome.presses, 2);
}

TEST_F(PortalShortcut, GivingTheShortcutUpClosesTheSession) {
  PlayedPortal portal(bus.address(), {});
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  // Destroying the object is the only way these tests give a shortcut up; it must lead to a Close
  // call on the session.
  shortcut.reset();
  EXPECT_TRUE(run_until([&] { return portal.calls.back() == "Close"; }));
  // The portal still emits for the closed session, so a count of 0 shows that the client has
  // stopped listening.
  portal.activate(portal.session, "toggle-window");
  run_for(100ms);
  EXPECT_EQ(outcome.presses, 0);
}

TEST_F(PortalShortcut, AnOlderPortalsOwnRequestPathsAreFollowed) {
  // Both responses come 200 ms late on unpredictable paths, about 400 ms in all and within the
  // default 2 s. A client listening only on its computed path would hear neither.
  PlayedPortal portal(bus.address(), {.old_request_paths = true});
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  EXPECT_EQ(*outcome.state, ShortcutState::Bound);
}

TEST_F(PortalShortcut, APortalWithoutARegistryStillBinds) {
  PlayedPortal portal(bus.address(), {.registry = false});
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  EXPECT_EQ(*outcome.state, ShortcutState::Bound);
  // The failed Register does not stop the attempt: the two calls that matter follow as usual.
  EXPECT_EQ(portal.calls, (std::vector<std::string>{"Register", "CreateSession", "BindShortcuts"}));
}

TEST_F(PortalShortcut, ACancelledDialogIsARefusalWithALine) {
  PlayedPortal portal(bus.address(), {.bind_response = 1});
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  // Response code 1 is the user's own decision and is reported as Refused, apart from the
  // Unavailable of code 2 and of a missing portal.
  EXPECT_EQ(*outcome.state, ShortcutState::Refused);
  EXPECT_EQ(outcome.detail, "the desktop's dialog was cancelled: the key that shows and hides the window stays off");
  // The session was created before the dialog was cancelled, so its path is valid and an
  // activation on it must still be ignored.
  portal.activate(portal.session, "toggle-window");
  run_for(100ms);
  EXPECT_EQ(outcome.presses, 0);
}

TEST_F(PortalShortcut, AnotherFailureOfTheDesktopLeavesTheNextWayOpen) {
  PlayedPortal portal(bus.address(), {.bind_response = 2});
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  EXPECT_EQ(*outcome.state, ShortcutState::Unavailable);
}

TEST_F(PortalShortcut, NoPortalOnTheBusIsUnavailable) {
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  EXPECT_EQ(*outcome.state, ShortcutState::Unavailable);
}

TEST_F(PortalShortcut, APortalWithoutGlobalShortcutsIsUnavailable) {
  BusService settings_only(bus.address(), kPath, kOtherXml,
                           [](const std::string&, GVariant*, GDBusMethodInvocation* invocation) {
                             // Here the name has an owner, so the client gets an error reply to
                             // its call rather than finding nobody there.
                             g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Error", "no");
                           });
  settings_only.own(kPortal);
  auto shortcut = bind();
  ASSERT_TRUE(answered());
  EXPECT_EQ(*outcome.state, ShortcutState::Unavailable);
}

TEST_F(PortalShortcut, NoBusIsUnavailable) {
  // Calls the function directly because bind() uses the fixture's working bus. This address has no
  // socket behind it, so connecting fails, and the failure must still arrive through the state
  // callback.
  auto shortcut = bind_portal_shortcut("unix:path=/nonexistent/bus", {"id", "d", "CTRL+ALT+q", ""}, 1s,
                                       {[this](ShortcutState state, const std::string&) { outcome.state = state; }, {}});
  ASSERT_TRUE(answered());
  EXPECT_EQ(*outcome.state, ShortcutState::Unavailable);
}

TEST_F(PortalShortcut, ADialogLeftOpenIsWaitedForWithoutAnAnswer) {
  PlayedPortal portal(bus.address(), {.silent_bind = true});
  auto shortcut = bind(200ms);
  // Waits for the third call, BindShortcuts, so that the following 500 ms are spent with the
  // dialog open. They exceed the 200 ms limit passed to bind().
  run_until([&] { return portal.calls.size() == 3; });
  // The user decides in their own time: no time limit ends the wait for the dialog.
  run_for(500ms);
  EXPECT_FALSE(outcome.state);
}

}  // namespace
}  // namespace quillomar::platform
