// SPDX-License-Identifier: MIT
// The accessibility bus's status, asked without waiting from a service the test plays: the first
// answer, its changes, and a service that is absent or silent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/assistive_technology.h"
#include "support/private_bus.h"

namespace quillomar::platform {
namespace {

using namespace std::chrono_literals;
using testing::BusService;
using testing::PrivateBus;
using testing::run_for;
using testing::run_until;

// Plays the accessibility status service on a private bus daemon and checks what
// AssistiveTechnologyStatus makes of it. The fake answers property reads from two stored flags and
// sends change signals on request. The status object's callback appends to a vector, so a test can
// compare the exact sequence of changes as well as the final state. Answers are expected only
// while the event loop runs, so the tests wait with run_until, or with run_for where nothing
// should come.
constexpr char kXml[] = R"(<node><interface name="org.a11y.Status">
  <property name="IsEnabled" type="b" access="readwrite"/>
  <property name="ScreenReaderEnabled" type="b" access="readwrite"/>
</interface></node>)";

// org.a11y.Bus's status object.
class FakeAccessibilityBus {
 public:
  FakeAccessibilityBus(const std::string& address, bool enabled, bool screen_reader)
      : enabled_(enabled), screen_reader_(screen_reader),
        service_(address, "/org/a11y/bus", kXml, [](const std::string&, GVariant*, GDBusMethodInvocation*) {}) {
    // The property handler is in place before the name is owned, so a client that finds the
    // service by its name can already read both flags.
    service_.on_property([this](const std::string&, const std::string& name) -> GVariant* {
      return g_variant_new_boolean(name == "IsEnabled" ? enabled_ : screen_reader_);
    });
    service_.own("org.a11y.Bus");
  }
  void set(const char* name, bool value) {
    // Stored before the signal goes out, so a read that the signal sets off meets the new value.
    store(name, value);
    // The parsed format takes the name and the flag as its two arguments: set("IsEnabled", true)
    // sends ('org.a11y.Status', {'IsEnabled': <true>}, []), with an empty list of invalidated
    // names.
    service_.emit("org.freedesktop.DBus.Properties", "PropertiesChanged",
                  g_variant_new_parsed("('org.a11y.Status', {%s: <%b>}, @as [])", name, value));
  }
  // Changes the flag without telling anyone; a name other than IsEnabled lands in the screen
  // reader's flag.
  void store(const char* name, bool value) { (std::string(name) == "IsEnabled" ? enabled_ : screen_reader_) = value; }
  // Puts the name in the third argument and leaves the dictionary empty, so a listener learns the
  // new value only by reading the property.
  void invalidate(const char* name) {
    service_.emit("org.freedesktop.DBus.Properties", "PropertiesChanged",
                  g_variant_new_parsed("('org.a11y.Status', @a{sv} {}, [%s])", name));
  }

 private:
  // Declared before service_ and so destroyed after it: the property handler reads these flags
  // through this.
  bool enabled_, screen_reader_;
  BusService service_;
};

struct StartCase {
  const char* name;
  bool enabled;
  bool screen_reader;
  bool on;
};
// googletest finds this by argument lookup and prints the case's name in its messages instead of
// the struct's bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class AccessibilityAtStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(AccessibilityAtStart, EitherFlagMeansOn) {
  PrivateBus daemon;
  FakeAccessibilityBus a11y(daemon.address(), GetParam().enabled, GetParam().screen_reader);
  auto bus = testing::connect_to(daemon.address());
  ASSERT_TRUE(bus);
  std::vector<bool> changes;
  AssistiveTechnologyStatus status(bus, 2s, [&](bool on) { changes.push_back(on); });
  EXPECT_FALSE(status.settled());
  EXPECT_TRUE(changes.empty()) << "told inside the constructor";
  ASSERT_TRUE(run_until([&] { return status.settled(); }));
  EXPECT_EQ(status.on(), GetParam().on);
  // Off is the state before any answer, so a first answer of off is no change and leaves the list
  // empty. With both flags on there is still a single true, not one for each flag.
  EXPECT_EQ(changes, GetParam().on ? std::vector<bool>{true} : std::vector<bool>{});
}

INSTANTIATE_TEST_SUITE_P(Table, AccessibilityAtStart,
                         ::testing::Values(StartCase{"nothing_on", false, false, false},
                                           StartCase{"toolkit_accessibility_on", true, false, true},
                                           StartCase{"screen_reader_on", false, true, true},
                                           StartCase{"both_on", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A status that has read the service's first answer: nothing on.
class AccessibilityStatusTest : public ::testing::Test {
 protected:
  // The order of the members matters: the daemon comes first because the service and the
  // connection need its address, and status comes last so that it goes before the vector its
  // callback fills.
  PrivateBus daemon;
  FakeAccessibilityBus a11y{daemon.address(), false, false};
  std::shared_ptr<Bus> bus = testing::connect_to(daemon.address());
  std::vector<bool> changes;
  std::unique_ptr<AssistiveTechnologyStatus> status;

  void SetUp() override {
    ASSERT_TRUE(bus);
    status = std::make_unique<AssistiveTechnologyStatus>(bus, 2s, [this](bool on) { changes.push_back(on); });
    // The first answer is awaited here so that each test counts changes from a known state: off,
    // with an empty list.
    ASSERT_TRUE(run_until([&] { return status->settled(); }));
  }
};

TEST_F(AccessibilityStatusTest, ChangesAreFollowed) {
  a11y.set("ScreenReaderEnabled", true);
  ASSERT_TRUE(run_until([&] { return changes.size() == 1; }));
  a11y.set("IsEnabled", true);
  a11y.set("ScreenReaderEnabled", false);
  // There is no event to wait for, since the state must stay on; the fixed time lets a wrong extra
  // change arrive and spoil the list compared below.
  run_for(100ms);
  EXPECT_TRUE(status->on()) << "IsEnabled still holds it on";
  a11y.set("IsEnabled", false);
  ASSERT_TRUE(run_until([&] { return changes.size() == 2; }));
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(AccessibilityStatusTest, InvalidatedPropertyIsAskedAgain) {
  // The new value is only on the service; the signal names the property alone.
  a11y.store("IsEnabled", true);
  a11y.invalidate("IsEnabled");
  ASSERT_TRUE(run_until([&] { return changes.size() == 1; }));
  EXPECT_TRUE(status->on());
}

// A session without the service: off, at once, and the service is not started for the question.
TEST(AccessibilityStatus, AbsentServiceCountsAsOff) {
  PrivateBus daemon;
  auto bus = testing::connect_to(daemon.address());
  ASSERT_TRUE(bus);
  {
    AssistiveTechnologyStatus status(bus, 2s, [](bool) {});
    // The wait of 1 s is shorter than the status's own limit of 2 s, so an answer that came only
    // from running into that limit would fail here.
    ASSERT_TRUE(run_until([&] { return status.settled(); }, 1s)) << "no service must end the read at once";
    EXPECT_FALSE(status.on());
  }
}

}  // namespace
}  // namespace quillomar::platform
