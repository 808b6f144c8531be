// SPDX-License-Identifier: MIT
#include "app/run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>

#include "app/context_thread.h"
#include "base/fatal.h"
#include "base/threads.h"
#include "commands/command_registry.h"
#include "config/settings.h"
#include "support/fake_shell.h"
#include "support/loopback.h"
#include "support/loopback_port.h"
#include "support/recording_resolver.h"
#include "support/scoped_env.h"

namespace quillomar::app {
namespace {

using testing::FakeBackend;
using testing::FakeShell;
using base::kFatalExitStatus;
using base::spawn_detached;

const auto kFatal = ::testing::ExitedWithCode(kFatalExitStatus);

class Run : public ::testing::Test {
 protected:
  // The setup step writes the login agent file under HOME.
  testing::TempDir home;
  testing::EnvVarGuard home_var{"HOME", home.str()};
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  std::uint16_t guard_port = testing::free_loopback_port();
  // The first choice of page source probes this stand-in on loopback, never the real platform.
  testing::LoopbackPort platform;

  // The built-in settings with the guard on a free loopback port of the test's own. The stand-in
  // platform starts accepting here, not in SetUp: a death test that asks for the settings inside
  // its statement forks a process that still has one thread, and a fork taken while another
  // thread runs can leave the child waiting forever on a lock held at that moment.
  RunSettings settings() {
    platform.accept_connections();
    RunSettings settings = RunSettings::built_in();
    settings.guard_address = testing::loopback_address(guard_port);
    settings.user_guard_folder = "";
    settings.probe_address = platform.address();
    // No desktop-wide key: the test's desktop is not the user's.
    settings.window_key = {};
    return settings;
  }

  BackendLoader loader() {
    return [this] { return std::make_unique<FakeBackend>(shell); };
  }

  // Plays the event loop until what a background thread posted (the answer of the first probe, a
  // monitor's step) has been handled there.
  void settle_first_choice() {
    ASSERT_TRUE(testing::wait_until([&] { return shell->pending_tasks() > 0; }, std::chrono::seconds(5)));
    shell->drain();
  }
};

TEST_F(Run, AssemblesTheApplicationAndRunsTheSetupStepOnce) {
  run(settings(), loader());
  ASSERT_TRUE(shell->builder);
  EXPECT_EQ(shell->builder->window_event_handlers().size(), 1u);
  EXPECT_TRUE(shell->builder->command_handler());
  EXPECT_TRUE(shell->builder->setup());
  auto log = shell->log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "setup"), 1);

  // The window opens on the live chat page, and closing it only hides it.
  ASSERT_TRUE(shell->has_window("main"));
  EXPECT_EQ(shell->window_state("main").url, config::kLiveUrl);
  EXPECT_FALSE(shell->request_close(*shell->builder, "main"));
  EXPECT_TRUE(shell->has_window("main"));
}

TEST_F(Run, TheRememberedZoomComesBeforeThePageSourceAndANewLevelIsRemembered) {
  RunSettings zoomed = settings();
  ASSERT_FALSE(zoomed.zoom_file.empty());
  std::filesystem::create_directories(std::filesystem::path(zoomed.zoom_file).parent_path());
  testing::write_file(zoomed.zoom_file, "150\n");
  run(zoomed, loader());
  settle_first_choice();
  const auto log = shell->log();
  const auto zoom = std::find(log.begin(), log.end(), "main.set_zoom_factor 150%");
  const auto page = std::find_if(log.begin(), log.end(), [](const std::string& e) { return e.starts_with("main.navigate"); });
  ASSERT_NE(zoom, log.end());
  EXPECT_LT(zoom, page);

  ASSERT_TRUE(shell->builder->zoom_gesture_handler());
  shell->builder->zoom_gesture_handler()(*shell->handle()->get_window("main"),
                                         {shell::ZoomGesture::Kind::Wheel, 120, 0});
  EXPECT_EQ(shell->log().back(), "main.show_brief_overlay 175%");
  EXPECT_TRUE(testing::wait_until([&] { return testing::read_file(zoomed.zoom_file) == "175\n"; },
                                  std::chrono::seconds(5)));
}

struct StartRow {
  const char* name;
  bool start_hidden;
  bool tray_host;
  bool window_in_config_visible;
  bool minimized_at_setup;
};

class RunStart : public Run, public ::testing::WithParamInterface<StartRow> {};

TEST_P(RunStart, HiddenStartKeepsTheWindowOutOfSightButFindable) {
  shell->tray_host = GetParam().tray_host;
  RunSettings hidden = settings();
  hidden.start_hidden = GetParam().start_hidden;
  run(hidden, loader());
  ASSERT_TRUE(shell->context);
  ASSERT_EQ(shell->context->windows.size(), 1u);
  EXPECT_EQ(shell->context->windows[0].visible, GetParam().window_in_config_visible);
  auto log = shell->log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "main.minimize"), GetParam().minimized_at_setup ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, RunStart,
                         ::testing::Values(StartRow{"Usual", false, true, true, false},
                                           StartRow{"UsualWithoutTray", false, false, true, false},
                                           StartRow{"HiddenIntoTheTray", true, true, false, false},
                                           StartRow{"HiddenWithoutTrayIsMinimized", true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Run, SetupStepRunsItsTasksInOrder) {
  // When the tray begins, the guard listener (a thread of its own) listens; a listener started only
  // after the tray never gets to listen within the bound. The login agent file is not written yet:
  // the settled step, after the setup step, has it written.
  const auto agent_file = home.path() / "Library/LaunchAgents/io.quillomar.desktop.plist";
  std::optional<bool> agent_file_before_tray;
  std::optional<bool> listening_before_tray;
  shell->before_first_menu_item = [&] {
    agent_file_before_tray = std::filesystem::exists(agent_file);
    listening_before_tray =
        testing::wait_until([&] { return testing::is_listening(guard_port); }, std::chrono::seconds(2));
  };
  run(settings(), loader());
  settle_first_choice();
  EXPECT_EQ(agent_file_before_tray, false);
  EXPECT_EQ(listening_before_tray, true);
  // Written by the settled step on the login files' worker, which run does not wait for.
  EXPECT_TRUE(testing::wait_until([&] { return std::filesystem::exists(agent_file); }, std::chrono::seconds(10)));

  // Then the five items, the menu and the tray icon, and the first page source is chosen last, on
  // the reachable stand-in platform.
  auto log = shell->log();
  auto at = [&](const std::string& entry) {
    auto found = std::find(log.begin(), log.end(), entry);
    if (found == log.end()) ADD_FAILURE() << "no \"" << entry << "\" in the log";
    return found - log.begin();
  };
  const std::string navigation = "main.navigate " + std::string(config::kLiveUrl);
  EXPECT_LT(at("setup"), at("menu_item.create open"));
  EXPECT_LT(at("menu_item.create open"), at("menu_item.create autostart"));
  EXPECT_LT(at("menu_item.create quit"), at("menu.create"));
  EXPECT_LT(at("menu.create"), at("tray_icon.create"));
  EXPECT_LT(at("tray_icon.create"), at(navigation));
  EXPECT_EQ(log.back(), navigation);
}

TEST_F(Run, RegistersTheCommandHandlerThatProbesTheSettingsPlatform) {
  run(settings(), loader());
  ASSERT_TRUE(shell->builder);
  const auto& handler = shell->builder->command_handler();
  auto answer = std::make_shared<testing::Recording>();
  EXPECT_TRUE(handler(shell::Invoke{"check_online_status", "{}", answer}));
  EXPECT_EQ(answer->wait(), "resolve true");
  EXPECT_FALSE(handler(shell::Invoke{"window.title", "{}", std::make_shared<testing::Recording>()}));
}

TEST_F(Run, TellsPagesWhetherTheUserChoseTheOfflinePage) {
  run(settings(), loader());
  settle_first_choice();
  const auto& handler = shell->builder->command_handler();
  auto ask = [&] {
    auto answer = std::make_shared<testing::Recording>();
    EXPECT_TRUE(handler(shell::Invoke{"is_offline_by_choice", "{}", answer}));
    return answer->wait();
  };
  EXPECT_EQ(ask(), "resolve false");
  shell->pick_menu_item("offline_mode");
  EXPECT_EQ(ask(), "resolve true");
  shell->pick_menu_item("reload_live");
  EXPECT_EQ(ask(), "resolve false");
}

TEST_F(Run, ALiveLoadThatFailedIsTriedAgainOnTheMonitorsCycle) {
  RunSettings fast = settings();
  fast.reconnect_interval = std::chrono::milliseconds(20);
  run(fast, loader());
  settle_first_choice();
  ASSERT_EQ(shell->window_state("main").url, config::kLiveUrl);
  shell->clear_log();

  shell->fail_page_load(*shell->builder, "main", std::string(config::kLiveUrl));
  settle_first_choice();
  EXPECT_EQ(shell->log(), std::vector<std::string>{"main.navigate " + std::string(config::kLiveUrl)});
}

TEST_F(Run, ShellThatCannotBuildTheApplicationIsFatal) {
  shell->fail_build = true;
  EXPECT_EXIT(run(settings(), loader()), kFatal,
              "^error while running Quillomar desktop application: the fake shell was told to fail\n$");
}

TEST_F(Run, SecondLaunchWakesTheRunningCopyAndEndsBeforeTheBackendIsLoaded) {
  auto running_copy = testing::bind_loopback(guard_port, 8);
  ASSERT_TRUE(running_copy);
  BackendLoader loader = [this]() -> std::unique_ptr<shell::Backend> {
    std::fputs("the backend was loaded\n", stderr);
    return std::make_unique<FakeBackend>(shell);
  };
  EXPECT_EXIT(run(settings(), loader), ::testing::ExitedWithCode(0), "^$");
  auto connection = testing::accept_within(running_copy.get(), std::chrono::seconds(2));
  ASSERT_TRUE(connection);
  EXPECT_EQ(testing::read_until_closed(connection.get(), std::chrono::seconds(2)), "SHOW\n");
}

TEST_F(Run, FirstLaunchListensForLaterLaunches) {
  run(settings(), loader());
  ASSERT_TRUE(testing::wait_until([&] { return testing::is_listening(guard_port); }, std::chrono::seconds(5)));
  ASSERT_FALSE(shell->request_close(*shell->builder, "main"));  // hidden, as by a close
  ASSERT_FALSE(shell->window_state("main").visible);

  auto later_launch = testing::connect_loopback(guard_port);
  ASSERT_TRUE(later_launch);
  EXPECT_EQ(testing::read_until_closed(later_launch.get(), std::chrono::seconds(5)), "");
  EXPECT_TRUE(testing::wait_until([&] { return shell->window_state("main").visible; }, std::chrono::seconds(5)));
}

TEST_F(Run, GuardPortIsClaimedBeforeTheBackendLoads) {
  bool claimed_before = false;
  BackendLoader loader = [&]() -> std::unique_ptr<shell::Backend> {
    claimed_before = testing::is_listening(guard_port);
    return std::make_unique<FakeBackend>(shell);
  };
  run(settings(), loader);
  EXPECT_TRUE(claimed_before);
}

TEST_F(Run, HiddenSecondLaunchEndsWithoutWakingTheRunningCopy) {
  auto running_copy = testing::bind_loopback(guard_port, 8);
  ASSERT_TRUE(running_copy);
  auto hidden = [this] {
    RunSettings hidden = settings();
    hidden.start_hidden = true;
    return hidden;
  };
  EXPECT_EXIT(run(hidden(), loader()), ::testing::ExitedWithCode(0), "^$");
  EXPECT_FALSE(testing::accept_within(running_copy.get(), std::chrono::milliseconds(300)));
}

TEST_F(Run, FailedSetupStepIsFatal) {
  shell::Builder builder;
  builder.setup([](const auto&) { return shell::Status(shell::Error{"tray icon refused"}); });
  EXPECT_EXIT(shell::run_setup_step(builder, shell->handle()), kFatal,
              "^failed to set up the Quillomar desktop application: tray icon refused\n$");
}

TEST(ContextThread, BuildsTheContextOnALargeNamedStack) {
  size_t seen_stack = 0;
  char seen_name[16] = {};
  auto context = build_context_on_thread([&]() -> shell::Result<config::Context> {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seen_stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), seen_name, sizeof seen_name);
    return config::build_context(commands::command_list());
  });
  EXPECT_GE(seen_stack, kContextThreadStack);
  EXPECT_STREQ(seen_name, "quillomar-ctx");
  EXPECT_EQ(context.product_name, "Quillomar");
}

TEST(ContextThread, FailedContextIsFatal) {
  EXPECT_EXIT(build_context_on_thread([]() -> shell::Result<config::Context> {
                return shell::Error{"bad origin pattern"};
              }),
              kFatal, "^the generated application context failed during its creation: bad origin pattern\n$");
}

// A build that throws instead of answering an Error fails the same way, with the exception's text.
struct ThrowingBuild {
  const char* name;
  std::function<shell::Result<config::Context>()> build;
  const char* expected_line;
};

void PrintTo(const ThrowingBuild& row, std::ostream* out) { *out << row.name; }

class ContextThreadThrow : public ::testing::TestWithParam<ThrowingBuild> {};

TEST_P(ContextThreadThrow, IsFatalWithTheCreationFailureLine) {
  EXPECT_EXIT(build_context_on_thread(GetParam().build), kFatal, GetParam().expected_line);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, ContextThreadThrow,
    ::testing::Values(
        ThrowingBuild{"OutOfMemory",
                      []() -> shell::Result<config::Context> { throw std::bad_alloc(); },
                      "^the generated application context failed during its creation: std::bad_alloc\n$"},
        ThrowingBuild{"StandardException",
                      []() -> shell::Result<config::Context> { throw std::runtime_error("pattern table broken"); },
                      "^the generated application context failed during its creation: pattern table broken\n$"},
        ThrowingBuild{"AnythingElse", []() -> shell::Result<config::Context> { throw 7; },
                      "^the generated application context failed during its creation: an unknown exception\n$"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContextThread, ThreadThatCannotBeCreatedIsFatal) {
  // No system can map a stack of a petabyte.
  EXPECT_EXIT(build_context_on_thread(build_app_context, size_t(1) << 50), kFatal,
              "^unable to create thread with 8MiB stack: .+\n$");
}

// Leaves no address space for another thread's stack, then asks for threads.
void spawn_without_memory() {
  rlimit limit{0, 0};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = 64u << 20;
  setrlimit(RLIMIT_AS, &limit);
  for (int i = 0; i < 64; ++i) spawn_detached([] { pause(); });
}

TEST(SpawnDetached, ThreadThatCannotBeCreatedIsFatal) {
  EXPECT_EXIT(spawn_without_memory(), kFatal, "^failed to spawn thread: .+\n$");
}

}  // namespace
}  // namespace quillomar::app
