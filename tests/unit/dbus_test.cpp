// SPDX-License-Identifier: MIT
// The message bus layer against a private dbus-daemon and a service that the test plays: replies
// and errors reach the handler on the event loop, calls end within their limit, cancelled calls
// stay silent, signals and names are followed.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <optional>
#include <thread>
#include <vector>

#include "platform/dbus.h"
#include "support/private_bus.h"

namespace quillomar::platform {
namespace {

using namespace std::chrono_literals;
using testing::BusService;
using testing::PrivateBus;
using testing::run_for;
using testing::run_until;

// Runs the bus layer against a real daemon of its own, with ProbeService on one connection and the
// Bus under test on another. Calls, subscriptions, name watches and connection attempts each hand
// back an object that must be kept: while it lives its handler may run from the event loop, and
// once it is dropped the handler must stay silent. Tests that expect something wait with
// run_until; tests that expect nothing let the loop run for a fixed time, since silence has no
// event to wait for.
constexpr char kName[] = "org.example.Probe";
constexpr char kPath[] = "/org/example/Probe";
constexpr char kInterface[] = "org.example.Probe";
// Echo takes a variant, so a value of any type can pass through one method. Silent and Fail take
// and return nothing.
constexpr char kXml[] = R"(<node><interface name="org.example.Probe">
  <method name="Echo"><arg type="v" direction="in"/><arg type="v" direction="out"/></method>
  <method name="Add"><arg type="u" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="out"/></method>
  <method name="Silent"/>
  <method name="Fail"/>
  <signal name="Changed"><arg type="s"/><arg type="a{sv}"/></signal>
</interface></node>)";

// Answers Echo and Add, refuses Fail, keeps Silent's invocations without ever answering.
class ProbeService {
 public:
  explicit ProbeService(const std::string& address)
      : service_(address, kPath, kXml, [this](const std::string& method, GVariant* parameters,
                                              GDBusMethodInvocation* invocation) {
          ++calls;
          if (method == "Echo") {
            // The parameters arrive as a tuple holding one variant, which is also the shape of
            // Echo's reply, so they go back as they are.
            g_dbus_method_invocation_return_value(invocation, parameters);
          } else if (method == "Add") {
            guint32 a, b;
            g_variant_get(parameters, "(uu)", &a, &b);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", a + b));
          } else if (method == "Fail") {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Error.Refused", "not today");
          } else {
            // Keeping the invocation without answering leaves the caller waiting until its own
            // limit ends the call.
            kept_.push_back(invocation);
          }
        }) {
    service_.own(kName);
  }
  // GDBus gives up an invocation only when it is answered, so the kept ones are answered here with
  // an empty result; otherwise they would leak.
  ~ProbeService() {
    for (auto* invocation : kept_) g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  BusService& service() { return service_; }
  int calls = 0;

 private:
  BusService service_;
  std::vector<GDBusMethodInvocation*> kept_;
};

// Arguments default to the empty tuple because a call without arguments still needs a tuple for
// its body.
MethodCall probe_call(const std::string& method, Value arguments = Value::tuple({})) {
  return {kName, kPath, kInterface, method, std::move(arguments)};
}

class BusTest : public ::testing::Test {
 protected:
  // The daemon is declared first, so it starts before the service and the connection that use its
  // address and stops after them.
  PrivateBus daemon;
  ProbeService probe{daemon.address()};
  std::shared_ptr<Bus> bus = testing::connect_to(daemon.address());

  // Calls and runs the loop until the reply; the reply, or nothing when none came within 5 s.
  std::optional<Reply> call_and_wait(const MethodCall& call, std::chrono::milliseconds limit = 2s) {
    // Declared before pending and so destroyed after it: the handler writes to this variable by
    // reference.
    std::optional<Reply> reply;
    Pending pending = bus->call(call, limit, [&](Reply r) { reply = std::move(r); });
    // The result is not checked here; when time runs out, the empty optional tells the caller.
    run_until([&] { return reply.has_value(); });
    return reply;
  }
};

TEST_F(BusTest, ReplyComesLaterOnTheEventLoopThread) {
  ASSERT_TRUE(bus);
  std::optional<Reply> reply;
  std::thread::id thread;
  Pending pending = bus->call(probe_call("Add", Value::tuple({Value::uint32(2), Value::uint32(40)})), 2s,
                              [&](Reply r) {
                                thread = std::this_thread::get_id();
                                reply = std::move(r);
                              });
  EXPECT_FALSE(reply) << "the handler ran inside the call";
  ASSERT_TRUE(run_until([&] { return reply.has_value(); }));
  // The handler may touch the test's variables without a lock only because it runs on the thread
  // that runs the loop.
  EXPECT_EQ(thread, std::this_thread::get_id());
  ASSERT_TRUE(reply->ok()) << reply->error->name;
  EXPECT_EQ(reply->arguments, Value::tuple({Value::uint32(42)}));
}

// Every kind of value goes out and comes back as it was (inside the variant that Echo takes).
TEST_F(BusTest, ValuesKeepTheirShapeBothWays) {
  ASSERT_TRUE(bus);
  // The numbers need their full width: 4000000000 does not fit in a signed 32-bit integer, -(2^40)
  // needs 64 bits and 2^63 is beyond the signed 64-bit range. 0.5 is exact in binary, so it can be
  // compared for equality. The empty array states its item type "(su)" because no item is there to
  // show it.
  const Value sent = Value::tuple({
      Value::boolean(true), Value::byte(7), Value::int32(-5), Value::uint32(4000000000u), Value::int64(-(1ll << 40)),
      Value::uint64(1ull << 63), Value::real(0.5), Value::string("grüße"), Value::object_path("/a/b"),
      Value::array("s", {Value::string("x"), Value::string("y")}), Value::array("(su)", {}),
      Value::array("(sa{sv})", {Value::tuple({Value::string("show"),
                                              Value::dict({{"description", Value::string("Show the window")}})})}),
      Value::dict({{"nested", Value::dict({{"n", Value::uint32(1)}})}, {"boxed", Value::variant(Value::int32(3))}}),
  });
  const auto reply = call_and_wait(probe_call("Echo", Value::tuple({Value::variant(sent)})));
  ASSERT_TRUE(reply && reply->ok());
  ASSERT_EQ(reply->arguments.items().size(), 1u);
  // The reply is a tuple around the variant; unboxed() takes off that variant, leaving the tuple
  // that was sent.
  EXPECT_EQ(reply->arguments.item(0)->unboxed(), sent);
}

struct FailureCase {
  const char* name;
  MethodCall call;
  std::chrono::milliseconds limit;
  const char* error;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Takes the parameter through WithParamInterface because BusTest already derives from Test;
// TestWithParam would bring in a second Test base.
class CallFailure : public BusTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CallFailure, ComesBackAsTheBusError) {
  ASSERT_TRUE(bus);
  const auto start = std::chrono::steady_clock::now();
  const auto reply = call_and_wait(GetParam().call, GetParam().limit);
  ASSERT_TRUE(reply) << "no answer at all";
  ASSERT_FALSE(reply->ok());
  EXPECT_EQ(reply->error->name, GetParam().error) << reply->error->message;
  // Allows 2 s beyond the call's own limit for a slow machine: the silent service, with its limit
  // of 300 ms, must have failed within 2.3 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, GetParam().limit + 2s);
}

// A refusal by the service keeps the service's own error name, while the other failures carry the
// standard names of the bus. The malformed calls also come back through the handler as
// InvalidArgs, so a caller has one place for errors. In the row for the unowned name the last
// field is false, where the other rows keep its default.
INSTANTIATE_TEST_SUITE_P(
    Table, CallFailure,
    ::testing::Values(
        FailureCase{"service_refuses", probe_call("Fail"), 2s, "org.example.Error.Refused"},
        FailureCase{"service_never_answers", probe_call("Silent"), 300ms, "org.freedesktop.DBus.Error.NoReply"},
        FailureCase{"nobody_owns_the_name",
                    {"org.example.Nobody", kPath, kInterface, "Silent", Value::tuple({}), false},
                    2s,
                    "org.freedesktop.DBus.Error.NameHasNoOwner"},
        FailureCase{"invalid_destination", {"not a name", kPath, kInterface, "Echo", Value::tuple({})}, 2s,
                    "org.freedesktop.DBus.Error.InvalidArgs"},
        FailureCase{"arguments_not_a_tuple", probe_call("Echo", Value::string("x")), 2s,
                    "org.freedesktop.DBus.Error.InvalidArgs"},
        FailureCase{"array_item_of_another_type",
                    probe_call("Echo", Value::tuple({Value::variant(Value::array("s", {Value::uint32(1)}))})), 2s,
                    "org.freedesktop.DBus.Error.InvalidArgs"},
        FailureCase{"invalid_object_path",
                    probe_call("Echo", Value::tuple({Value::variant(Value::object_path("no/slash"))})), 2s,
                    "org.freedesktop.DBus.Error.InvalidArgs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BusTest, DroppedCallNeverRunsItsHandler) {
  ASSERT_TRUE(bus);
  bool ran = false;
  {
    // Leaves scope before the loop has run, so the call is dropped while its reply is still to
    // come.
    Pending pending = bus->call(probe_call("Add", Value::tuple({Value::uint32(1), Value::uint32(1)})), 2s,
                                [&](Reply) { ran = true; });
  }
  // These arguments are not a tuple, so the call fails; the handler must not hear of that error
  // either once the call is dropped.
  Pending invalid = bus->call(probe_call("Echo", Value::string("x")), 2s, [&](Reply) { ran = true; });
  invalid.reset();
  run_for(300ms);
  EXPECT_FALSE(ran);
}

TEST_F(BusTest, SignalsArriveUntilTheSubscriptionGoes) {
  ASSERT_TRUE(bus);
  std::vector<Signal> heard;
  Subscription subscription =
      bus->subscribe({kName, kPath, kInterface, "Changed"}, [&](const Signal& s) { heard.push_back(s); });
  // The match rule reaches the bus daemon before the service's signal does only after a round trip.
  ASSERT_TRUE(call_and_wait(probe_call("Add", Value::tuple({Value::uint32(0), Value::uint32(0)}))));
  // Same sender, path and interface, but another member. It is sent first, and the bus keeps the
  // order of messages between two connections, so by the time Changed arrives a wrongly heard
  // Other would have been counted.
  probe.service().emit(kInterface, "Other", g_variant_new("(s)", "ignored"));
  probe.service().emit(kInterface, "Changed", g_variant_new_parsed("('scheme', {'color-scheme': <uint32 1>})"));
  ASSERT_TRUE(run_until([&] { return !heard.empty(); }));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].member, "Changed");
  // The subscription names the service by its well-known name, yet the signal carries the unique
  // name of the connection that sent it.
  EXPECT_EQ(heard[0].sender, probe.service().unique_name());
  EXPECT_EQ(heard[0].arguments,
            Value::tuple({Value::string("scheme"), Value::dict({{"color-scheme", Value::uint32(1)}})}));

  subscription.reset();
  // The empty dictionary needs its type written out, as there is no entry to infer it from.
  probe.service().emit(kInterface, "Changed", g_variant_new_parsed("('late', @a{sv} {})"));
  run_for(300ms);
  EXPECT_EQ(heard.size(), 1u);
}

// Another peer may send a signal to the connection directly; it is not the portal it claims to be.
TEST_F(BusTest, SignalsInTheNameOfAnotherPeerAreNotHeard) {
  ASSERT_TRUE(bus);
  std::vector<std::string> heard;
  Subscription subscription = bus->subscribe({kName, kPath, kInterface, "Changed"}, [&](const Signal& s) {
    heard.emplace_back(*s.arguments.item(0)->as_string());
  });
  // Has a connection of its own and uses the same path and interface but never owns kName, so the
  // sender is all that sets its signals apart.
  BusService impostor(daemon.address(), kPath, kXml, [](const std::string&, GVariant*, GDBusMethodInvocation*) {});
  ASSERT_TRUE(call_and_wait(probe_call("Add", Value::tuple({Value::uint32(0), Value::uint32(0)}))));
  // A signal with a destination is delivered without any match rule, so the daemon's filtering
  // does not keep it out; the receiving side has to compare the sender.
  impostor.emit(kInterface, "Changed", g_variant_new_parsed("('forged', @a{sv} {})"), bus->unique_name());
  // Addressed directly like the forged one, so the two differ only in their sender and text.
  probe.service().emit(kInterface, "Changed", g_variant_new_parsed("('real', @a{sv} {})"), bus->unique_name());
  ASSERT_TRUE(run_until([&] { return !heard.empty(); }));
  // The signals come from two connections, whose order is not fixed; the extra time lets a forged
  // one that arrives late still be counted.
  run_for(200ms);
  EXPECT_EQ(heard, std::vector<std::string>{"real"});
}

TEST_F(BusTest, NameWatchFollowsTheOwner) {
  ASSERT_TRUE(bus);
  std::vector<bool> seen;
  // The watch reports the present state first, so with the name already owned the sequence starts
  // with true.
  NameWatch watch = bus->watch_name(kName, [&](bool owned) { seen.push_back(owned); });
  ASSERT_TRUE(run_until([&] { return seen.size() == 1; }));
  // Each change is sent only after the one before was seen, so the list must show them one by one:
  // true, false, true.
  probe.service().release(kName);
  ASSERT_TRUE(run_until([&] { return seen.size() == 2; }));
  probe.service().own(kName);
  ASSERT_TRUE(run_until([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));

  watch.reset();
  probe.service().release(kName);
  run_for(300ms);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(BusTest, WatchOfANameNobodyHasSaysSoAtOnce) {
  ASSERT_TRUE(bus);
  std::optional<bool> owned;
  // The first report must come without any change of owner; waiting for a change would leave the
  // caller not knowing that the service is absent.
  NameWatch watch = bus->watch_name("org.example.Nobody", [&](bool o) { owned = o; });
  ASSERT_TRUE(run_until([&] { return owned.has_value(); }));
  EXPECT_FALSE(*owned);
}

// A listening socket that accepts nothing and says nothing: a bus daemon that hangs.
class SilentSocket {
 public:
  // The process id in the path keeps test programs that run side by side from sharing a socket.
  SilentSocket() : path_("/tmp/quillomar-silent-bus-" + std::to_string(getpid())) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the address was zeroed, so the path stays
    // terminated.
    path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // bind() fails when the path exists, so a socket file left by an earlier process with the same
    // id is removed first.
    unlink(path_.c_str());
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // The kernel completes connections up to the backlog without accept(), so a client does
    // connect and then waits in vain for the first word of the handshake.
    EXPECT_EQ(listen(fd_, 4), 0);
  }
  ~SilentSocket() {
    close(fd_);
    unlink(path_.c_str());
  }
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::string path_;
  int fd_;
};

struct ConnectCase {
  const char* name;
  // An empty result stands for the SilentSocket's address, which is known only once the test body
  // has made the socket.
  std::function<std::string()> address;
};
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.name; }

class ConnectFailure : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectFailure, AnswersAnErrorWithinTheLimit) {
  SilentSocket silent;
  const std::string address = GetParam().address().empty() ? silent.address() : GetParam().address();
  std::optional<base::Result<std::shared_ptr<Bus>>> result;
  const auto start = std::chrono::steady_clock::now();
  Pending pending = connect_bus(address, 400ms, [&](base::Result<std::shared_ptr<Bus>> r) { result.emplace(r); });
  // Even an address that can be rejected at once must be answered later, from the loop, so a
  // caller never meets its handler before connect_bus has returned.
  EXPECT_FALSE(result) << "answered inside the call";
  ASSERT_TRUE(run_until([&] { return result.has_value(); }));
  EXPECT_FALSE(result->ok());
  // Well above the limit of 400 ms to allow for a slow machine, but short enough to catch an
  // attempt that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectFailure,
                         ::testing::Values(ConnectCase{"daemon_that_never_speaks", [] { return std::string(); }},
                                           ConnectCase{"nothing_listens",
                                                       [] { return std::string("unix:path=/nonexistent/bus"); }},
                                           ConnectCase{"not_an_address", [] { return std::string("nonsense"); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BusConnect, DroppedConnectionAttemptStaysSilent) {
  PrivateBus daemon;
  bool ran = false;
  {
    // The daemon is running and would accept; only dropping the Pending, before the loop has run,
    // keeps the handler from being called.
    Pending pending = connect_bus(daemon.address(), 2s, [&](auto) { ran = true; });
  }
  // Longer than a local connection should take, so a handler that was still attached would have
  // the time to run.
  run_for(500ms);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quillomar::platform
