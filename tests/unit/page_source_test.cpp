// SPDX-License-Identifier: MIT
// Page source selection and the reconnect monitor, on the fake shell. The platform is a loopback
// port of the test's own; the test thread plays the event loop (FakeShell::drain runs what the
// monitor posts there).
#include "connectivity/page_source.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "app/owned_threads.h"
#include "app/run.h"
#include "app/setup.h"
#include "base/fatal.h"
#include "config/settings.h"
#include "support/fake_shell.h"
#include "support/loopback.h"
#include "support/loopback_port.h"
#include "support/manual_clock.h"
#include "support/scoped_env.h"

namespace quillomar::connectivity {
namespace {

using namespace std::chrono_literals;
using testing::FakeShell;
using testing::LoopbackPort;
using Log = std::vector<std::string>;

const std::string kLive(config::kLiveUrl);
const std::string kOffline(config::kOfflineUrl);
const std::string kStartPage = "quill://localhost/index.html";
const std::string kNotAnAddress = "not an address";
const Log kReveal = {"main.unminimize", "main.show", "main.set_focus"};
// The monitor's interval. It passes only when a test advances the monitor's clock, so it may be
// long: a test that waited for it in real time would never end.
constexpr std::chrono::milliseconds kInterval = std::chrono::hours(1);
// Real time for a thread to do what it must not do, before a test looks whether it did.
constexpr auto kMoment = 50ms;

struct Flags {
  bool manual_offline;
  bool showing_live;
  bool operator==(const Flags&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Flags& flags) {
  return out << "{ManualOffline " << flags.manual_offline << ", ShowingLive " << flags.showing_live << "}";
}

Log concat(Log head, const Log& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::string row_name(const char* name) { return name; }

enum class Switch { ToLive, ToOffline };

// Failures name the row instead of dumping its bytes.
template <class Row>
  requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}
void PrintTo(Switch which, std::ostream* out) { *out << (which == Switch::ToLive ? "reload_live" : "offline_mode"); }

// What every page-source test has: a fake shell with a main window, the two flags, a stand-in
// platform on loopback and a monitor that sleeps on a clock of the test's own.
class PageSourceTest {
 protected:
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  std::shared_ptr<shell::AppHandle> app = shell->handle();
  PageFlags flags = PageFlags::create();
  LoopbackPort platform;  // refuses connections until a test lets it accept them
  testing::ManualClock clock;
  PageSettings settings{kLive, kOffline, platform.address(), kInterval};
  // The monitor a test started; declared last, so that it is stopped and joined before the clock
  // and the port go.
  std::optional<ReconnectMonitor> monitor;

  PageSourceTest() { add_main_window(kStartPage, /*visible=*/true); }
  // The monitor is stopped first; then what the threads left queued is dropped, since each such
  // task holds the application handle and with it the shell.
  ~PageSourceTest() {
    monitor.reset();
    shell->discard_pending();
  }

  void add_main_window(const std::string& url, bool visible) {
    shell->add_window("main", {.visible = visible, .minimized = !visible, .focused = visible, .url = url});
  }
  void set_flags(Flags values) {
    flags.manual_offline->store(values.manual_offline);
    flags.showing_live->store(values.showing_live);
  }
  Flags flag_values() const { return {flags.manual_offline->load(), flags.showing_live->load()}; }

  void start_monitor() { monitor.emplace(app, flags, settings, clock); }
  // What the startup choice calls to start the monitor.
  StartMonitor keep_monitor() {
    return [this] { start_monitor(); };
  }
  // One cycle of a monitor that sleeps: its interval passes at once. Answers whether it then
  // went to sleep again, which it does once its probe, and the step it may post, are done.
  bool run_cycle() {
    if (!clock.wait_for_sleep(1)) return false;
    const std::size_t begun = clock.sleeps();
    clock.advance(settings.reconnect_interval);
    return clock.wait_for_sleep(begun + 1);
  }
  // Many intervals pass, and the monitor's thread has a moment to act on them.
  void let_cycles_pass() {
    clock.advance(settings.reconnect_interval * 10);
    std::this_thread::sleep_for(kMoment);
  }
  // Starts the startup choice and plays the event loop until its answer has been handled there.
  void choose_and_settle() {
    choose_initial_page(app, flags, settings, keep_monitor());
    ASSERT_TRUE(testing::wait_until([&] { return shell->pending_tasks() > 0; }, 5s));
    shell->drain();
  }
  // Waits until the monitor has handed its final step to the event loop.
  bool monitor_step_posted() const {
    return testing::wait_until([&] { return shell->pending_tasks() > 0; }, 3s);
  }
};

// --- ChooseInitialPage -------------------------------------------------------------------------

struct InitialRow {
  const char* name;
  bool platform_up;
  bool navigation_delivered;
  std::string live_url;
  std::string offline_url;
  Flags before;
  Log log;
  std::string url_after;
  Flags after;
};

class ChooseInitialPage : public PageSourceTest, public ::testing::TestWithParam<InitialRow> {};

TEST_P(ChooseInitialPage, SendsTheWindowWhereTheProbeSaysWithoutRevealingIt) {
  const InitialRow& row = GetParam();
  if (row.platform_up) platform.accept_connections();
  shell->fail_navigation = !row.navigation_delivered;
  settings.live_url = row.live_url;
  settings.offline_url = row.offline_url;
  add_main_window(kStartPage, /*visible=*/false);
  set_flags(row.before);

  choose_and_settle();

  EXPECT_EQ(shell->log(), row.log);
  EXPECT_EQ(shell->window_state("main").url, row.url_after);
  EXPECT_FALSE(shell->window_state("main").visible);
  EXPECT_EQ(flag_values(), row.after);
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, ChooseInitialPage,
    ::testing::Values(
        InitialRow{"ReachableGoesLive", true, true, kLive, kOffline, {false, false},
                   {"main.navigate " + kLive}, kLive, {false, true}},
        InitialRow{"UnreachableGoesOfflineWaiting", false, true, kLive, kOffline, {false, false},
                   {"main.navigate " + kOffline}, kOffline, {false, false}},
        InitialRow{"UnreachableClearsShowingLive", false, true, kLive, kOffline, {false, true},
                   {"main.navigate " + kOffline}, kOffline, {false, false}},
        InitialRow{"UndeliveredLiveStillSetsShowingLive", true, false, kLive, kOffline, {false, false},
                   {"main.navigate " + kLive}, kStartPage, {false, true}},
        InitialRow{"UndeliveredOfflineStillClearsShowingLive", false, false, kLive, kOffline, {false, true},
                   {"main.navigate " + kOffline}, kStartPage, {false, false}},
        InitialRow{"LiveAddressThatDoesNotParseKeepsShowingLive", true, true, kNotAnAddress, kOffline,
                   {false, false}, {}, kStartPage, {false, false}},
        InitialRow{"OfflineAddressThatDoesNotParseKeepsShowingLive", false, true, kLive, kNotAnAddress,
                   {false, true}, {}, kStartPage, {false, true}}),
    [](const auto& info) { return row_name(info.param.name); });

// The window opens on a start page of its own, which may already be the chosen page: a window that
// shows it, or is still loading it without a failure, is not sent there again (that would start
// the load over); the flag is written all the same.
struct KnownPageRow {
  const char* name;
  std::optional<std::string> page;  // what the shell tells of the window's page; nullopt: it cannot tell
  bool platform_up;
  Log log;
  Flags after;
};

class ChooseInitialPageFromAKnownPage : public PageSourceTest, public ::testing::TestWithParam<KnownPageRow> {};

TEST_P(ChooseInitialPageFromAKnownPage, NavigatesOnlyWhereTheWindowIsNotAlreadyGoing) {
  const KnownPageRow& row = GetParam();
  if (row.platform_up) platform.accept_connections();
  add_main_window(kLive, /*visible=*/true);
  if (row.page) shell->model_page("main", *row.page);
  // The flag starts opposite to the choice, so that its write shows.
  set_flags({false, !row.platform_up});

  choose_and_settle();

  EXPECT_EQ(shell->log(), row.log);
  EXPECT_EQ(flag_values(), row.after);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ChooseInitialPageFromAKnownPage,
    ::testing::Values(
        KnownPageRow{"ReachableWhileTheLivePageLoadsLeavesItAlone", kLive, true, {}, {false, true}},
        KnownPageRow{"ReachableAfterTheLivePageFailedLoadsItAgain", "", true, {"main.navigate " + kLive},
                     {false, true}},
        KnownPageRow{"ReachableOnAnotherPageGoesLive", kStartPage, true, {"main.navigate " + kLive}, {false, true}},
        KnownPageRow{"ReachableOnAPageTheShellCannotTellGoesLive", std::nullopt, true, {"main.navigate " + kLive},
                     {false, true}},
        KnownPageRow{"UnreachableOnTheLivePageGoesOffline", kLive, false, {"main.navigate " + kOffline},
                     {false, false}},
        KnownPageRow{"UnreachableAlreadyOnTheOfflinePageLeavesItAlone", kOffline, false, {}, {false, false}}),
    [](const auto& info) { return row_name(info.param.name); });

class PageSource : public PageSourceTest, public ::testing::Test {};

TEST_F(PageSource, FirstChoiceReturnsAtOnceAndIsMadeOnTheEventLoopWhenTheProbeAnswers) {
  platform.go_silent();  // the probe waits its full attempt limit
  choose_initial_page(app, flags, settings, keep_monitor());

  // Nothing has happened on the calling thread: the window and the flags are as they were.
  EXPECT_EQ(shell->log(), Log{});
  EXPECT_EQ(flag_values(), (Flags{false, false}));
  EXPECT_EQ(shell->window_state("main").url, kStartPage);

  ASSERT_TRUE(testing::wait_until([&] { return shell->pending_tasks() > 0; }, 10s));
  EXPECT_EQ(shell->log(), Log{}) << "the answer is handled only where the event loop runs it";
  shell->drain();
  EXPECT_EQ(shell->log(), Log{"main.navigate " + kOffline});
}

// The user switches in the tray while the first probe is under way: the answer of the probe leaves
// the window and the flags as the switch made them.
class SwitchDuringFirstProbe : public PageSourceTest, public ::testing::TestWithParam<std::tuple<Switch, bool>> {};

TEST_P(SwitchDuringFirstProbe, Stands) {
  auto [which, platform_up] = GetParam();
  if (platform_up) platform.accept_connections();
  choose_initial_page(app, flags, settings, keep_monitor());
  const bool live = which == Switch::ToLive;
  if (live) {
    switch_to_live(app, flags, settings);
  } else {
    switch_to_offline(app, flags, settings);
  }
  shell->clear_log();
  ASSERT_TRUE(testing::wait_until([&] { return shell->pending_tasks() > 0; }, 5s));
  shell->drain();

  EXPECT_EQ(shell->log(), Log{});
  EXPECT_EQ(flag_values(), (live ? Flags{false, true} : Flags{true, false}));
  EXPECT_EQ(shell->window_state("main").url, live ? kLive : kOffline);
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchDuringFirstProbe,
                         ::testing::Combine(::testing::Values(Switch::ToLive, Switch::ToOffline), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Switch::ToLive ? "ReloadLive" : "OfflineMode") +
                                  (std::get<1>(info.param) ? "_PlatformUp" : "_PlatformDown");
                         });

TEST_F(PageSource, WithoutMainWindowNothingIsNavigatedAndNoMonitorRuns) {
  shell->remove_window("main");
  platform.accept_connections();

  choose_initial_page(app, flags, settings, keep_monitor());
  let_cycles_pass();

  EXPECT_EQ(shell->log(), Log{});
  EXPECT_EQ(flag_values(), (Flags{false, false}));
  EXPECT_EQ(platform.accepted(), 0u) << "neither a probe nor a monitor cycle may reach the platform";
  EXPECT_EQ(shell->pending_tasks(), 0u);
  EXPECT_EQ(clock.sleeps(), 0u);
}

TEST_F(PageSource, OfflineWaitingGoesLiveOnceThePlatformAnswersAndThenProbesNoMore) {
  add_main_window(kStartPage, /*visible=*/false);
  choose_and_settle();
  ASSERT_EQ(shell->window_state("main").url, kOffline);
  shell->clear_log();

  for (int cycle = 0; cycle < 3; ++cycle) ASSERT_TRUE(run_cycle()) << "cycle " << cycle;
  EXPECT_EQ(shell->pending_tasks(), 0u) << "refused probes change nothing";

  platform.accept_connections();
  ASSERT_TRUE(run_cycle());
  ASSERT_TRUE(monitor_step_posted());
  shell->drain();

  EXPECT_EQ(shell->log(), Log{"main.navigate " + kLive});
  EXPECT_EQ(shell->window_state("main").url, kLive);
  EXPECT_FALSE(shell->window_state("main").visible) << "the monitor never reveals the window";
  EXPECT_EQ(flag_values(), (Flags{false, true}));

  // The probe that succeeded reached the server; after the step, no probe more.
  ASSERT_TRUE(platform.wait_for_accepted(1, 3s));
  std::size_t probes = platform.accepted();
  let_cycles_pass();
  shell->drain();
  EXPECT_EQ(platform.accepted(), probes);
  EXPECT_EQ(shell->log(), Log{"main.navigate " + kLive});
}

TEST_F(PageSource, ReachableAtStartTheMonitorNeverProbes) {
  platform.accept_connections();
  choose_and_settle();
  ASSERT_TRUE(platform.wait_for_accepted(1, 3s));
  let_cycles_pass();
  EXPECT_EQ(platform.accepted(), 1u);
  EXPECT_EQ(shell->pending_tasks(), 0u);
  EXPECT_EQ(clock.sleeps(), 0u) << "the monitor waits on the flags without sleeping an interval";
}

// --- SwitchToLive and SwitchToOffline ----------------------------------------------------------

struct FromState {
  const char* name;
  Flags flags;
  std::string url;
};

const FromState kFromStates[] = {
    {"Starting", {false, false}, kStartPage},
    {"Live", {false, true}, kLive},
    {"OfflineWaiting", {false, false}, kOffline},
    {"OfflineByChoice", {true, false}, kOffline},
};

class SwitchFromAnyState : public PageSourceTest,
                           public ::testing::TestWithParam<std::tuple<FromState, Switch>> {};

TEST_P(SwitchFromAnyState, NavigatesWritesBothFlagsAndReveals) {
  auto [from, which] = GetParam();
  platform.accept_connections();
  add_main_window(from.url, /*visible=*/false);
  set_flags(from.flags);

  if (which == Switch::ToLive) {
    switch_to_live(app, flags, settings);
  } else {
    switch_to_offline(app, flags, settings);
  }

  bool live = which == Switch::ToLive;
  std::string target = live ? kLive : kOffline;
  EXPECT_EQ(shell->log(), concat({"main.navigate " + target}, kReveal));
  EXPECT_EQ(flag_values(), (live ? Flags{false, true} : Flags{true, false}));
  auto window = shell->window_state("main");
  EXPECT_EQ(window.url, target);
  EXPECT_TRUE(window.visible);
  EXPECT_FALSE(window.minimized);
  EXPECT_TRUE(window.focused);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(platform.accepted(), 0u) << "a switch makes no probe";
}

INSTANTIATE_TEST_SUITE_P(Transitions, SwitchFromAnyState,
                         ::testing::Combine(::testing::ValuesIn(kFromStates),
                                            ::testing::Values(Switch::ToLive, Switch::ToOffline)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Switch::ToLive ? "_ReloadLive" : "_OfflineMode");
                         });

struct SwitchFailureRow {
  const char* name;
  Switch which;
  bool has_window;
  bool navigation_delivered;
  bool address_parses;
  Flags before;
  Log log;
  Flags after;
};

class SwitchFailure : public PageSourceTest, public ::testing::TestWithParam<SwitchFailureRow> {};

TEST_P(SwitchFailure, AbsorbsItAndStillWritesWhatItCan) {
  const SwitchFailureRow& row = GetParam();
  if (!row.has_window) shell->remove_window("main");
  shell->fail_navigation = !row.navigation_delivered;
  if (!row.address_parses) settings.live_url = settings.offline_url = kNotAnAddress;
  set_flags(row.before);

  if (row.which == Switch::ToLive) {
    switch_to_live(app, flags, settings);
  } else {
    switch_to_offline(app, flags, settings);
  }

  EXPECT_EQ(shell->log(), row.log);
  EXPECT_EQ(flag_values(), row.after);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SwitchFailure,
    ::testing::Values(
        SwitchFailureRow{"LiveUndelivered", Switch::ToLive, true, false, true, {true, false},
                         concat({"main.navigate " + kLive}, kReveal), {false, true}},
        SwitchFailureRow{"OfflineUndelivered", Switch::ToOffline, true, false, true, {false, true},
                         concat({"main.navigate " + kOffline}, kReveal), {true, false}},
        SwitchFailureRow{"LiveAddressDoesNotParse", Switch::ToLive, true, true, false, {true, false}, kReveal,
                         {false, false}},
        SwitchFailureRow{"OfflineAddressDoesNotParse", Switch::ToOffline, true, true, false, {false, true},
                         kReveal, {true, true}},
        SwitchFailureRow{"LiveWithoutMainWindow", Switch::ToLive, false, true, true, {true, false}, {},
                         {false, false}},
        SwitchFailureRow{"OfflineWithoutMainWindow", Switch::ToOffline, false, true, true, {false, true}, {},
                         {true, true}}),
    [](const auto& info) { return row_name(info.param.name); });

// --- ReconnectMonitor --------------------------------------------------------------------------

struct IdleRow {
  const char* name;
  Flags flags;
};

class MonitorIdle : public PageSourceTest, public ::testing::TestWithParam<IdleRow> {};

TEST_P(MonitorIdle, MakesNoProbeWhileAFlagIsSet) {
  platform.accept_connections();
  set_flags(GetParam().flags);
  start_monitor();
  let_cycles_pass();

  EXPECT_EQ(platform.accepted(), 0u);
  EXPECT_EQ(shell->pending_tasks(), 0u);
  EXPECT_EQ(shell->log(), Log{});
  EXPECT_EQ(flag_values(), GetParam().flags) << "the monitor clears no flag";
  EXPECT_EQ(clock.sleeps(), 0u) << "the monitor waits on the flags without sleeping an interval";
}

INSTANTIATE_TEST_SUITE_P(Flags, MonitorIdle,
                         ::testing::Values(IdleRow{"ManualOffline", {true, false}},
                                           IdleRow{"ShowingLive", {false, true}},
                                           IdleRow{"Both", {true, true}}),
                         [](const auto& info) { return row_name(info.param.name); });

// Destroying the monitor ends its thread at once, whether it waits on the flags or sleeps its
// interval.
class MonitorStop : public PageSourceTest, public ::testing::TestWithParam<IdleRow> {};

TEST_P(MonitorStop, EndsItsThreadAtOnce) {
  set_flags(GetParam().flags);
  const int threads = testing::thread_count();
  start_monitor();
  EXPECT_TRUE(testing::wait_until([&] { return testing::thread_count() == threads + 1; }, 5s));
  const bool sleeps = GetParam().flags == Flags{false, false};
  if (sleeps) {
    ASSERT_TRUE(clock.wait_for_sleep(1));
  }

  monitor.reset();  // joins: returns only once the thread has ended

  EXPECT_TRUE(testing::wait_until([&] { return testing::thread_count() == threads; }, 5s)) << "the thread leaked";
  EXPECT_EQ(clock.sleeps(), sleeps ? 1u : 0u);
  EXPECT_EQ(platform.accepted(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flags, MonitorStop,
                         ::testing::Values(IdleRow{"WaitingBehindManualOffline", {true, false}},
                                           IdleRow{"WaitingBehindTheLivePage", {false, true}},
                                           IdleRow{"SleepingTheInterval", {false, false}}),
                         [](const auto& info) { return row_name(info.param.name); });

// The monitor waits on the flags instead of waking to look at them: a switch that leaves both clear
// (its address does not parse, so ShowingLive stays clear) must wake it, and it probes again.
TEST_F(PageSource, MonitorWaitingBehindManualOfflineProbesAgainOnceASwitchClearsBothFlags) {
  platform.accept_connections();
  set_flags({true, false});
  start_monitor();
  let_cycles_pass();
  ASSERT_EQ(platform.accepted(), 0u);

  PageSettings unparsable = settings;
  unparsable.live_url = kNotAnAddress;
  switch_to_live(app, flags, unparsable);

  ASSERT_EQ(flag_values(), (Flags{false, false}));
  ASSERT_TRUE(run_cycle()) << "the monitor did not wake when both flags cleared";
  EXPECT_TRUE(platform.wait_for_accepted(1, 3s));
}

// The user switches after the monitor's probe has succeeded but before its step has run on the
// event loop: the switch stands.
class SwitchDuringMonitorProbe : public PageSourceTest, public ::testing::TestWithParam<Switch> {};

TEST_P(SwitchDuringMonitorProbe, IsNotUndone) {
  platform.accept_connections();
  add_main_window(kOffline, /*visible=*/false);
  start_monitor();
  ASSERT_TRUE(run_cycle());
  ASSERT_TRUE(monitor_step_posted());

  bool live = GetParam() == Switch::ToLive;
  if (live) {
    switch_to_live(app, flags, settings);
  } else {
    switch_to_offline(app, flags, settings);
  }
  shell->clear_log();
  shell->drain();
  let_cycles_pass();
  shell->drain();

  EXPECT_EQ(shell->log(), Log{}) << "the monitor's step must leave the window alone";
  EXPECT_EQ(flag_values(), (live ? Flags{false, true} : Flags{true, false}));
  EXPECT_EQ(shell->window_state("main").url, live ? kLive : kOffline);
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchDuringMonitorProbe, ::testing::Values(Switch::ToLive, Switch::ToOffline),
                         [](const auto& info) {
                           return std::string(info.param == Switch::ToLive ? "ReloadLive" : "OfflineMode");
                         });

struct CycleRow {
  const char* name;
  bool has_window;
  bool navigation_delivered;
  bool address_parses;
  Log log;
  bool showing_live_after;
};

class MonitorCycle : public PageSourceTest, public ::testing::TestWithParam<CycleRow> {};

TEST_P(MonitorCycle, AfterASuccessfulProbe) {
  const CycleRow& row = GetParam();
  platform.accept_connections();
  add_main_window(kOffline, /*visible=*/false);
  if (!row.has_window) shell->remove_window("main");
  shell->fail_navigation = !row.navigation_delivered;
  if (!row.address_parses) settings.live_url = kNotAnAddress;
  start_monitor();
  ASSERT_TRUE(run_cycle());
  ASSERT_TRUE(monitor_step_posted());
  shell->drain();

  EXPECT_EQ(shell->log(), row.log);
  EXPECT_EQ(flag_values(), (Flags{false, row.showing_live_after}));
  if (row.showing_live_after) return;
  // A skipped cycle does not end the monitor: it keeps probing.
  ASSERT_TRUE(platform.wait_for_accepted(1, 3s));
  std::size_t probes = platform.accepted();
  for (int cycle = 0; cycle < 2; ++cycle) ASSERT_TRUE(run_cycle()) << "cycle " << cycle;
  EXPECT_TRUE(platform.wait_for_accepted(probes + 2, 3s));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MonitorCycle,
    ::testing::Values(CycleRow{"Delivered", true, true, true, {"main.navigate " + kLive}, true},
                      CycleRow{"UndeliveredStillSetsShowingLive", true, false, true, {"main.navigate " + kLive}, true},
                      CycleRow{"WithoutMainWindowSkipsTheCycle", false, true, true, {}, false},
                      CycleRow{"AddressThatDoesNotParseSkipsTheCycle", true, true, false, {}, false}),
    [](const auto& info) { return row_name(info.param.name); });

// --- A live page that failed to load -------------------------------------------------------------

// The load-failure handler of the application, on the fake shell.
class LoadFailureTest : public PageSourceTest {
 protected:
  shell::Builder builder;

  LoadFailureTest() {
    builder.load_failure_handler([this](shell::Window& window, const std::string& url) {
      on_main_frame_load_failed(flags, settings, window, url);
    });
  }
  void fail_load(const std::string& url, const std::string& label = "main") {
    shell->fail_page_load(builder, label, url);
  }
};

struct FailureRow {
  const char* name;
  Flags flags;
  std::string label;
  std::string url;
  bool marked;
};

class LoadFailure : public LoadFailureTest, public ::testing::TestWithParam<FailureRow> {};

TEST_P(LoadFailure, MarksOnlyAFailedPlatformPageOfALiveWindow) {
  const FailureRow& row = GetParam();
  set_flags(row.flags);
  fail_load(row.url, row.label);
  EXPECT_EQ(flags.live_load_failed->load(), row.marked);
  EXPECT_EQ(flag_values(), row.flags) << "a failure writes neither ManualOffline nor ShowingLive";
  EXPECT_EQ(shell->log(), Log{}) << "a failure never navigates by itself";
}

INSTANTIATE_TEST_SUITE_P(
    Reports, LoadFailure,
    ::testing::Values(FailureRow{"LivePage", {false, true}, "main", kLive, true},
                      FailureRow{"AnotherPageOfThePlatform", {false, true}, "main", "https://app.quillomar.ai/settings?x=1", true},
                      FailureRow{"PlatformHostInOtherCase", {false, true}, "main", "https://APP.quillomar.ai/chat", true},
                      FailureRow{"AnotherHostOfThePlatformDomain", {false, true}, "main", "https://other.quillomar.ai/chat", false},
                      FailureRow{"AnotherPortOfThePlatformHost", {false, true}, "main", "https://app.quillomar.ai:8443/chat", false},
                      FailureRow{"PlainHttpOfThePlatformHost", {false, true}, "main", "http://app.quillomar.ai/chat", false},
                      FailureRow{"OutsidePage", {false, true}, "main", "https://outside.example/", false},
                      FailureRow{"NotAnAddress", {false, true}, "main", kNotAnAddress, false},
                      FailureRow{"AnotherWindow", {false, true}, "other", kLive, false},
                      FailureRow{"OfflineByChoice", {true, false}, "main", kLive, false},
                      FailureRow{"BothSet", {true, true}, "main", kLive, false},
                      FailureRow{"StartPageBeforeTheFirstChoice", {false, false}, "main", kLive, false}),
    [](const auto& info) { return row_name(info.param.name); });

class LiveComesBack : public LoadFailureTest, public ::testing::Test {};

TEST_F(LiveComesBack, OnTheMonitorsCycleOnceThePlatformAnswersWithoutRevealing) {
  add_main_window(kLive, /*visible=*/false);
  set_flags({false, true});
  start_monitor();
  let_cycles_pass();
  EXPECT_EQ(platform.accepted(), 0u) << "the live page that loaded needs no probe";
  EXPECT_EQ(clock.sleeps(), 0u);

  fail_load(kLive);
  // The platform refuses: the window stays where it is.
  for (int cycle = 0; cycle < 3; ++cycle) ASSERT_TRUE(run_cycle()) << "cycle " << cycle;
  EXPECT_EQ(shell->pending_tasks(), 0u);
  EXPECT_EQ(shell->log(), Log{});

  platform.accept_connections();
  ASSERT_TRUE(run_cycle());
  ASSERT_TRUE(monitor_step_posted());
  shell->drain();
  EXPECT_EQ(shell->log(), Log{"main.navigate " + kLive});
  EXPECT_FALSE(shell->window_state("main").visible);
  EXPECT_EQ(flag_values(), (Flags{false, true}));
  EXPECT_FALSE(flags.live_load_failed->load());

  // The reload loaded: no more probes.
  ASSERT_TRUE(platform.wait_for_accepted(1, 3s));
  const std::size_t probes = platform.accepted();
  let_cycles_pass();
  shell->drain();
  EXPECT_EQ(platform.accepted(), probes);
  EXPECT_EQ(shell->log(), Log{"main.navigate " + kLive});
}

TEST_F(LiveComesBack, KeepsTryingWhileEveryReloadFails) {
  add_main_window(kLive, /*visible=*/true);
  set_flags({false, true});
  platform.accept_connections();
  start_monitor();
  for (int attempt = 0; attempt < 3; ++attempt) {
    fail_load(kLive);
    ASSERT_TRUE(run_cycle()) << "attempt " << attempt;
    ASSERT_TRUE(monitor_step_posted()) << "attempt " << attempt;
    shell->drain();
  }
  EXPECT_EQ(shell->log(), (Log(3, "main.navigate " + kLive)));
}

TEST_F(LiveComesBack, ChoosingTheOfflinePageStopsIt) {
  add_main_window(kLive, /*visible=*/true);
  set_flags({false, true});
  start_monitor();
  fail_load(kLive);
  switch_to_offline(app, flags, settings);
  shell->clear_log();
  let_cycles_pass();  // a cycle under way ends

  platform.accept_connections();
  let_cycles_pass();
  shell->drain();
  EXPECT_EQ(platform.accepted(), 0u);
  EXPECT_EQ(shell->log(), Log{});
  EXPECT_EQ(shell->window_state("main").url, kOffline);
  EXPECT_FALSE(flags.live_load_failed->load());
}

TEST_F(LiveComesBack, ReloadLiveAfterAFailureStartsAfresh) {
  add_main_window(kLive, /*visible=*/true);
  set_flags({false, true});
  fail_load(kLive);
  switch_to_live(app, flags, settings);
  EXPECT_FALSE(flags.live_load_failed->load()) << "the new load has not failed";
}

// --- The setup step ----------------------------------------------------------------------------

TEST_F(PageSource, SetupStepEndsWithTheFirstChoiceOfPageSource) {
  // The setup step writes the login agent file under HOME.
  testing::TempDir home;
  testing::EnvVarGuard home_var{"HOME", home.str()};
  app::RunSettings run_settings = app::RunSettings::built_in();
  run_settings.guard_address = testing::loopback_address(testing::free_loopback_port());
  run_settings.probe_address = platform.address();
  run_settings.reconnect_interval = settings.reconnect_interval;

  auto threads = std::make_shared<app::OwnedThreads>(clock);
  ASSERT_TRUE(app::setup_step(app, run_settings, flags, threads));
  ASSERT_TRUE(testing::wait_until([&] { return shell->pending_tasks() > 0; }, 5s));
  shell->drain();

  Log log = shell->log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "main.navigate " + kOffline);
  EXPECT_EQ(flag_values(), (Flags{false, false}));
  EXPECT_TRUE(threads->guard_listener);
  ASSERT_TRUE(threads->reconnect_monitor) << "the first choice starts the reconnect monitor";
  platform.accept_connections();
  ASSERT_TRUE(run_cycle());
  EXPECT_TRUE(monitor_step_posted()) << "the reconnect monitor runs";
}

// --- A resume from sleep, the network's return --------------------------------------------------

struct ReturnRow {
  const char* name;
  Flags flags;
  bool load_failed;
  std::optional<shell::PageAnswer> page_answers;  // nothing: the shell cannot ask the page
  bool user_reloads;  // what the user answers when asked to wait or reload
  bool probes_at_once;
  Log log;  // of the event loop, after the return and what the monitor posted
};

class NetworkReturn : public PageSourceTest, public ::testing::TestWithParam<ReturnRow> {};

TEST_P(NetworkReturn, ProbesAtOnceOrChecksTheLivePage) {
  const ReturnRow& row = GetParam();
  add_main_window(row.flags.showing_live ? kLive : kOffline, /*visible=*/false);
  set_flags(row.flags);
  flags.live_load_failed->store(row.load_failed);
  shell->page_answers = row.page_answers;
  shell->user_reloads = row.user_reloads;
  platform.accept_connections();
  start_monitor();
  if (row.probes_at_once) {
    ASSERT_TRUE(clock.wait_for_sleep(1)) << "the monitor sleeps out its interval";
  }
  std::this_thread::sleep_for(kMoment);

  on_network_return(app, flags, settings);
  // The clock never moves: only a probe asked for at once reaches the platform.
  if (row.probes_at_once) {
    ASSERT_TRUE(monitor_step_posted());
    EXPECT_TRUE(platform.wait_for_accepted(1, 3s));
  } else {
    std::this_thread::sleep_for(kMoment);
    EXPECT_EQ(platform.accepted(), 0u);
  }
  shell->drain();

  EXPECT_EQ(shell->log(), row.log);
  EXPECT_FALSE(shell->window_state("main").visible) << "nothing here reveals the window";
  EXPECT_EQ(flags.manual_offline->load(), row.flags.manual_offline) << "the user's choice stands";
}

const Log kChecked = {"main.check_page_answers"};
const Log kAsked = {"main.check_page_answers", "main.ask_wait_or_reload"};
using shell::PageAnswer;

INSTANTIATE_TEST_SUITE_P(
    Events, NetworkReturn,
    ::testing::Values(
        ReturnRow{"OfflinePageGoesLiveAtOnce", {false, false}, false, PageAnswer::Answered, false, true,
                  {"main.navigate " + kLive}},
        ReturnRow{"FailedLivePageLoadsAgainAtOnce", {false, true}, true, PageAnswer::Answered, false, true,
                  {"main.navigate " + kLive}},
        ReturnRow{"AnsweringLivePageIsLeftAlone", {false, true}, false, PageAnswer::Answered, true, false, kChecked},
        ReturnRow{"LoadingLivePageIsLeftAlone", {false, true}, false, PageAnswer::Loading, true, false, kChecked},
        ReturnRow{"LivePageInADialogIsLeftAlone", {false, true}, false, PageAnswer::InDialog, true, false, kChecked},
        ReturnRow{"SilentLivePageTheUserWaitsForIsLeftAlone", {false, true}, false, PageAnswer::Silent, false, false,
                  kAsked},
        ReturnRow{"SilentLivePageTheUserReloadsIsLoadedAgain", {false, true}, false, PageAnswer::Silent, true, false,
                  concat(kAsked, {"main.restart_page " + kLive})},
        ReturnRow{"ShellThatCannotAskLeavesItAlone", {false, true}, false, std::nullopt, true, false, kChecked},
        ReturnRow{"OfflineByChoiceStands", {true, false}, false, PageAnswer::Silent, true, false, {}},
        ReturnRow{"OfflineByChoiceWithAFailedLoadStands", {true, true}, true, PageAnswer::Silent, true, false, {}}),
    [](const auto& info) { return row_name(info.param.name); });

TEST_F(PageSource, AReturnDuringAProbeIsAnsweredByTheNextOne) {
  // A request made while the monitor is not asleep cuts its next sleep short.
  flags.probe_requests->request();
  std::stop_source never;
  EXPECT_TRUE(flags.probe_requests->sleep_unless_asked(clock, kInterval, never.get_token()));
  EXPECT_EQ(clock.sleeps(), 0u) << "a pending request ends the sleep before it begins";
}

}  // namespace
}  // namespace quillomar::connectivity
