// SPDX-License-Identifier: MIT
// The program's StatusNotifierItem and its menu against a private bus with a watcher the test
// plays: registration (also with a watcher that comes later, or comes back), the properties a host
// reads, the menu's layout, a pick, and the signals of a change.
#include "platform/status_notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/private_bus.h"

namespace quillomar::platform {
namespace {

using namespace std::chrono_literals;
using testing::BusService;
using testing::PrivateBus;
using testing::run_for;
using testing::run_until;

constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherXml[] = R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>)xml";

// A tray host's watcher: records the services registered with it.
class PlayedWatcher {
 public:
  // The handler captures this, so a PlayedWatcher must stay at one address. service_ is declared
  // last, so host and registered exist before a call can come in and outlive the service that uses
  // them.
  explicit PlayedWatcher(const std::string& address)
      : service_(address, "/StatusNotifierWatcher", kWatcherXml,
                 [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
                   if (method == "RegisterStatusNotifierItem") {
                     const gchar* service = nullptr;
                     g_variant_get(parameters, "(&s)", &service);
                     registered.emplace_back(service);
                   }
                   g_dbus_method_invocation_return_value(invocation, nullptr);
                 }) {
    // host is read anew at each request, so a test can change it while the watcher is running. The
    // names are ignored, as the XML declares a single property.
    service_.on_property([this](const std::string&, const std::string&) { return g_variant_new_boolean(host); });
  }
  // The name is taken on request and not in the constructor, so a test decides whether the watcher
  // appears before or after start().
  void own() { service_.own(kWatcher); }
  // A tray host starts drawing the watcher's items.
  void host_comes() {
    // Set before the signal goes out, so that an item which reads the property in response finds
    // true.
    host = true;
    service_.emit(kWatcher, "StatusNotifierHostRegistered", g_variant_new("()"));
  }
  bool host = true;
  // registered is kept, so a later registration adds to the list: two entries after a release and
  // a second own().
  void release() { service_.release(kWatcher); }
  std::vector<std::string> registered;

 private:
  BusService service_;
};

// The host's side: calls on the item's connection, answered synchronously (the test's own loop).
class Host {
 public:
  explicit Host(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  // The subscriptions end first, because their callbacks hold raw pointers to the integers in
  // counters_, which are freed after this body.
  ~Host() {
    for (guint id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
    g_object_unref(connection_);
  }

  // Calls and waits (iterating the default context, where the item answers); nullptr on an error.
  GVariant* call(const std::string& item, const char* path, const char* interface, const char* method,
                 GVariant* arguments) {
    // A synchronous D-Bus call would block the thread that also has to run the item's answer. The
    // call is therefore asynchronous, and run_until turns the loop until the callback has set
    // done.
    GVariant* reply = nullptr;
    bool done = false;
    struct Box {
      GVariant** reply;
      bool* done;
    };
    // The 2000 is a timeout in milliseconds; a call that times out gives nullptr just as a refused
    // one does. A reply belongs to the caller, who must unref it.
    g_dbus_connection_call(
        connection_, item.c_str(), path, interface, method, arguments, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* box = static_cast<Box*>(data);
          *box->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
          *box->done = true;
          delete box;
        },
        new Box{&reply, &done});
    run_until([&] { return done; });
    return reply;
  }

  // Get wraps the value in a variant. The "v" hands out a reference of its own to the inner value,
  // which therefore survives the release of reply; the caller must unref it.
  GVariant* property(const std::string& item, const char* name) {
    GVariant* reply = call(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  // The title of the item's ToolTip, the text hosts show; "(none)" when it cannot be read.
  std::string tooltip_title(const std::string& item) {
    GVariant* tooltip = property(item, "ToolTip");
    if (!tooltip) return "(none)";
    const gchar* title = nullptr;
    // The fields are icon name, pixmaps, title and text; a null pointer skips one. title points
    // into tooltip, so it is copied before the unref.
    g_variant_get(tooltip, "(&sa(iiay)&ss)", nullptr, nullptr, &title, nullptr);
    std::string out = title;
    g_variant_unref(tooltip);
    return out;
  }

  // Counts the signals member of interface that arrive from now on.
  int* count(const char* interface, const char* member) {
    // The integer lives on the heap, so the address given to the callback and to the test still
    // holds when counters_ grows. It is valid for as long as the Host, and the count moves only
    // while the loop is being run.
    auto* counter = new int(0);
    counters_.emplace_back(counter);
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, nullptr, interface, member, nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
          ++*static_cast<int*>(data);
        },
        counter, nullptr));
    run_for(100ms);  // the match rule is in place
    return counter;
  }

 private:
  GDBusConnection* connection_ = nullptr;
  std::vector<guint> subscriptions_;
  std::vector<std::unique_ptr<int>> counters_;
};

StatusNotifierOptions options() {
  StatusNotifierOptions made;
  made.id = "quillomar-desktop";
  made.title = "Quillomar Desktop";
  made.tooltip = "Quillomar Desktop";
  // Two pixels in one row, four bytes each: alpha, red, green, blue. The properties test expects
  // these eight bytes back unchanged.
  made.icon = {{2, 1, {0xff, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60}}};
  // The two flags make autostart a check item that starts checked. The order fixes the ids in the
  // menu: open is 1, autostart 2, quit 3.
  made.menu = {{"open", "Open Quillomar"}, {"autostart", "Auto-Start on Boot", true, true}, {"quit", "Quit Quillomar"}};
  return made;
}

class StatusNotifierTest : public ::testing::Test {
 protected:
  void start(StatusNotifierHandlers handlers = {}) {
    handlers.on_shown = [this](bool shown) { shown_log.push_back(shown); };
    item = start_status_notifier_item(bus, options(), std::move(handlers));
    ASSERT_TRUE(item);
  }

  // Declared first, so the bus is there before the members that connect to its address, and goes
  // away after them.
  PrivateBus daemon;
  std::shared_ptr<Bus> bus = testing::connect_to(daemon.address());
  PlayedWatcher watcher{daemon.address()};
  Host host{daemon.address()};
  std::unique_ptr<StatusNotifierItem> item;
  std::vector<bool> shown_log;
};

TEST_F(StatusNotifierTest, RegistersWithAWatcherThatComesLaterAndAgainWhenOneComesBack) {
  start();
  ASSERT_TRUE(run_until([&] { return !shown_log.empty(); }));
  EXPECT_EQ(shown_log, std::vector<bool>{false}) << "no watcher yet: the item is not shown";

  watcher.own();
  ASSERT_TRUE(run_until([&] { return item->shown(); }));
  // The item registers under its connection's unique name, which is also the name the tests use to
  // call it at /StatusNotifierItem and /MenuBar.
  EXPECT_EQ(watcher.registered, std::vector<std::string>{bus->unique_name()});

  // The panel restarts: its new watcher knows nothing of the item until it registers again.
  watcher.release();
  ASSERT_TRUE(run_until([&] { return !item->shown(); }));
  watcher.own();
  ASSERT_TRUE(run_until([&] { return item->shown(); }));
  EXPECT_EQ(watcher.registered.size(), 2u);
  // One entry for each change: false with no watcher at the start, true after the first own(),
  // false after release(), true after the second own().
  EXPECT_EQ(shown_log, (std::vector<bool>{false, true, false, true}));
}

TEST_F(StatusNotifierTest, AWatcherWithoutAHostDoesNotShowTheItemUntilAHostComes) {
  watcher.host = false;
  watcher.own();
  start();
  ASSERT_TRUE(run_until([&] { return !watcher.registered.empty(); }));
  // There is no event to wait for here, so the loop runs for a fixed time to give a wrong report
  // of being shown the chance to arrive.
  run_for(300ms);
  EXPECT_FALSE(item->shown()) << "nothing draws the item: the program's other tray stays";
  watcher.host_comes();
  ASSERT_TRUE(run_until([&] { return item->shown(); }));
  EXPECT_EQ(shown_log, (std::vector<bool>{false, true}));
}

TEST_F(StatusNotifierTest, AnswersTheItemsPropertiesAsAHostReadsThem) {
  watcher.own();
  start();
  ASSERT_TRUE(run_until([&] { return item->shown(); }));
  const std::string name = bus->unique_name();
  auto text = [&](const char* property) {
    GVariant* value = host.property(name, property);
    std::string out = value ? g_variant_get_string(value, nullptr) : "(none)";
    if (value) g_variant_unref(value);
    return out;
  };
  EXPECT_EQ(text("Category"), "ApplicationStatus");
  EXPECT_EQ(text("Id"), "quillomar-desktop");
  EXPECT_EQ(text("Title"), "Quillomar Desktop");
  EXPECT_EQ(text("Status"), "Active");

  GVariant* is_menu = host.property(name, "ItemIsMenu");
  ASSERT_TRUE(is_menu);
  EXPECT_TRUE(g_variant_get_boolean(is_menu)) << "a host opens the menu on a left click itself";
  g_variant_unref(is_menu);
  GVariant* menu = host.property(name, "Menu");
  ASSERT_TRUE(menu);
  EXPECT_STREQ(g_variant_get_string(menu, nullptr), "/MenuBar");
  g_variant_unref(menu);

  GVariant* pixmaps = host.property(name, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  gint32 width = 0;
  gint32 height = 0;
  GVariant* bytes = nullptr;
  // The "@ay" gives a reference of its own to the byte array, released below. data points into
  // that array, so the bytes are compared before the unref.
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size),
            (std::vector<std::uint8_t>{0xff, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60}));
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);

  EXPECT_EQ(host.tooltip_title(name), "Quillomar Desktop");
}

TEST_F(StatusNotifierTest, ServesTheMenuAndDeliversAPickWithTheCheckFlipped) {
  std::vector<std::string> picks;
  std::vector<std::optional<bool>> checked_at_pick;
  StatusNotifierHandlers handlers;
  // item is still empty when this handler is made. It is used only at a pick, which comes after
  // start() has filled it.
  handlers.on_pick = [&](const std::string& id) {
    picks.push_back(id);
    checked_at_pick.push_back(item->checked("autostart"));
  };
  watcher.own();
  start(std::move(handlers));
  const std::string name = bus->unique_name();

  // Parent 0 is the root, depth -1 asks for the whole tree, and an empty list of names asks for
  // all properties. The reply holds a revision and then the layout, hence child 1; in the layout
  // the children come third, after the id and the properties.
  GVariant* reply = host.call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                              g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  ASSERT_TRUE(reply);
  GVariant* layout = g_variant_get_child_value(reply, 1);
  GVariant* children = g_variant_get_child_value(layout, 2);
  ASSERT_EQ(g_variant_n_children(children), 3u);
  std::vector<std::string> labels;
  for (gsize at = 0; at < 3; ++at) {
    // The children are an array of variants, so each has to be unboxed before its fields can be
    // read.
    GVariant* boxed = g_variant_get_child_value(children, at);
    GVariant* child = g_variant_get_variant(boxed);
    gint32 id = 0;
    GVariant* properties = nullptr;
    g_variant_get(child, "(i@a{sv}av)", &id, &properties, nullptr);
    // Ids count from 1 in menu order, as 0 is the root. The clicks below rely on this.
    EXPECT_EQ(id, gint32(at + 1));
    const gchar* label = nullptr;
    EXPECT_TRUE(g_variant_lookup(properties, "label", "&s", &label));
    labels.emplace_back(label ? label : "");
    const gchar* toggle = nullptr;
    // -1 is neither on nor off, so a lookup that fails cannot pass for a checked item.
    gint32 state = -1;
    const bool check = g_variant_lookup(properties, "toggle-type", "&s", &toggle);
    EXPECT_EQ(check, at == 1) << "only the second entry is a check item";
    if (check) {
      EXPECT_STREQ(toggle, "checkmark");
      EXPECT_TRUE(g_variant_lookup(properties, "toggle-state", "i", &state));
      EXPECT_EQ(state, 1);
    }
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Open Quillomar", "Auto-Start on Boot", "Quit Quillomar"}));
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);

  int* updates = host.count("com.canonical.dbusmenu", "ItemsPropertiesUpdated");
  auto click = [&](int id) {
    return host.call(name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  };
  // Entry 2 is autostart, checked at the start. The click turns it to false, and checked() must
  // already say so while the pick is being delivered.
  GVariant* answer = click(2);
  ASSERT_TRUE(answer);
  g_variant_unref(answer);
  ASSERT_TRUE(run_until([&] { return *updates == 1; })) << "the host is told the check item's new state";
  EXPECT_EQ(picks, std::vector<std::string>{"autostart"});
  EXPECT_EQ(checked_at_pick, std::vector<std::optional<bool>>{false}) << "flipped before the pick is delivered";

  // A set-back without a pick reaches the host too, and delivers nothing.
  EXPECT_TRUE(item->set_checked("autostart", true));
  ASSERT_TRUE(run_until([&] { return *updates == 2; }));
  EXPECT_FALSE(item->set_checked("open", true)) << "a plain item has no state";

  // Hovering is no pick; an unknown id is refused.
  answer = host.call(name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", 1, "hovered", g_variant_new_int32(0), 0u));
  // Whether a hover gets a reply is left open; what counts is that picks does not grow, checked at
  // the end.
  if (answer) g_variant_unref(answer);
  EXPECT_EQ(click(9), nullptr);
  answer = click(1);
  if (answer) g_variant_unref(answer);
  // Two picks remain from all these events, those of click(2) and click(1). The set_checked calls,
  // the hover and the unknown id 9 added none.
  EXPECT_EQ(picks, (std::vector<std::string>{"autostart", "open"}));
}

TEST_F(StatusNotifierTest, SignalsChangesAndReportsActivations) {
  std::vector<std::pair<int, int>> activations;
  StatusNotifierHandlers handlers;
  handlers.on_activate = [&](int x, int y) { activations.emplace_back(x, y); };
  watcher.own();
  start(std::move(handlers));
  const std::string name = bus->unique_name();
  int* tooltips = host.count("org.kde.StatusNotifierItem", "NewToolTip");
  int* icons = host.count("org.kde.StatusNotifierItem", "NewIcon");

  item->set_tooltip("Quillomar Desktop\nreport.pdf: 40 %");
  ASSERT_TRUE(run_until([&] { return *tooltips == 1; }));
  EXPECT_EQ(host.tooltip_title(name), "Quillomar Desktop\nreport.pdf: 40 %");
  item->set_tooltip("Quillomar Desktop\nreport.pdf: 40 %");
  run_for(200ms);
  EXPECT_EQ(*tooltips, 1) << "no change, no signal";

  item->set_icon({{1, 1, {0xff, 0xff, 0, 0}}});
  ASSERT_TRUE(run_until([&] { return *icons == 1; }));

  // The two coordinates differ, so the comparison below would also catch x and y arriving in the
  // wrong order.
  GVariant* answer = host.call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                               g_variant_new("(ii)", 14, 15));
  ASSERT_TRUE(answer);
  g_variant_unref(answer);
  ASSERT_TRUE(run_until([&] { return !activations.empty(); }));
  EXPECT_EQ(activations, (std::vector<std::pair<int, int>>{{14, 15}}));
}

// Without a bus the start reports failure by returning nullptr. The case needs no private bus, so
// it does without the fixture.
TEST(StatusNotifierStart, NeedsABusOfThisLayer) { EXPECT_EQ(start_status_notifier_item(nullptr, {}, {}), nullptr); }

}  // namespace
}  // namespace quillomar::platform
