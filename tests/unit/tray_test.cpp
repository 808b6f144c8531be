// SPDX-License-Identifier: MIT
#include "tray/tray.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "single_instance/guard_check.h"

#include "app/setup.h"
#include "base/fatal.h"
#include "commands/command_registry.h"
#include "login_agent/launch_agent.h"
#include "login_agent/launch_at_login.h"
#include "support/fake_shell.h"
#include "support/loopback.h"
#include "support/loopback_port.h"
#include "support/scoped_env.h"

namespace quillomar::tray {
namespace {

namespace fs = std::filesystem;
using testing::FakeShell;
using testing::FakeWindowState;
using Log = std::vector<std::string>;
using Kind = shell::MenuItemOptions::Kind;
using Event = shell::TrayEvent;

// Drives the tray through a fake shell and compares the requests that shell logged with the
// expected ones, in order. The fixture gives each test its own HOME, ports, page flags and worker,
// so the login files a pick writes stay in a temporary folder. Most tests build the tray, which
// also clears the log, then pick a menu item or fire a click and read back the window state, the
// flags or the files. File writes run on the serial worker, so a test has to wait for it before
// reading them. The last tests go through the application's setup step instead of building the
// tray directly.
const Log kReveal = {"main.unminimize", "main.show", "main.set_focus"};

// Takes the icon out of the same build context the application makes from its command list. Both
// that context and its icon must exist, since they are unwrapped here without a fallback.
config::RgbaImage default_icon() {
  return *config::build_context(commands::command_list()).value().default_window_icon;
}

// A tray on the fake shell, with the main window shown and focused, in a HOME of its own.
class Tray : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and several below read earlier ones:
  // HOME and the agent file need this folder, the settings need the two ports, and the page
  // settings need the settings. Keep that order when adding or moving one.
  testing::TempDir home;
  testing::EnvVarGuard home_var{"HOME", home.str()};
  fs::path agent_file = home.path() / login_agent::kLaunchAgentRelativePath;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  connectivity::PageFlags flags = connectivity::PageFlags::create();
  // Chosen per test, so the guard listener started by the setup step does not meet a fixed port
  // that is already in use.
  std::uint16_t guard_port = testing::free_loopback_port();
  // The setup step's first page choice probes this loopback port, which refuses at once.
  testing::LoopbackPort platform;
  // The lambda reads guard_port and platform through this, so both have to be declared above it.
  // It starts from the built-in settings and replaces just the parts that would reach outside the
  // test.
  app::RunSettings settings = [this] {
    app::RunSettings s = app::RunSettings::built_in();
    s.guard_address = testing::loopback_address(guard_port);
    s.probe_address = platform.address();
    s.window_key = {};  // no desktop-wide key from the test's desktop
    return s;
  }();
  connectivity::PageSettings page_settings = settings.page_settings();
  // Where the setup step puts the guard listener and the reconnect monitor.
  std::shared_ptr<app::OwnedThreads> threads = std::make_shared<app::OwnedThreads>(base::steady_clock());
  // What the tray built by build() writes the login files on.
  std::shared_ptr<base::SerialWorker> login_files = std::make_shared<base::SerialWorker>();

  // The icon and the window have to be in the shell before the tray is built. A test that wants no
  // icon resets it between this and build().
  void SetUp() override {
    shell->window_icon = default_icon();
    shell->add_window("main", {.visible = true, .minimized = false, .focused = true, .url = ""});
  }

  // The argument is the check item's state at the start. Clearing the log at the end drops the
  // creation requests, so a later comparison sees just what the test itself caused. A failed
  // ASSERT here leaves this helper, not the calling test.
  void build(bool autostart = true) {
    ASSERT_TRUE(build_tray(shell->handle(), autostart, flags, page_settings, login_files));
    ASSERT_EQ(shell->tray_icons().size(), 1u);
    shell->clear_log();
  }

  // The user picks the check item; answers once its files are written and what the write made
  // the event loop do has run.
  void pick_autostart(base::SerialWorker& worker) {
    // The three calls follow the path of a pick: the handler queues the write, the worker finishes
    // it, and then the event loop runs what the write posted back. Without the last step, a
    // corrected check mark or a failure notice could still be pending when the test looks.
    shell->pick_menu_item("autostart");
    worker.wait_idle();
    shell->drain();
  }
  void pick_autostart() { pick_autostart(*login_files); }

  bool checked(const std::string& id) {
    for (const auto& item : shell->menu_items()) {
      if (item.id == id) return item.checked;
    }
    // An unknown id is recorded as a failure, so the false returned after it cannot pass for an
    // unchecked item.
    ADD_FAILURE() << "no item " << id;
    return false;
  }

  // Has three answers: nothing when there is no file, true when the key is followed by a true
  // value on the next line, and false for any other content. The match is on exact text, so a
  // change in the file's line breaks or indentation would read as false.
  std::optional<bool> file_run_at_load() {
    auto text = testing::read_file(agent_file);
    if (!text) return std::nullopt;
    return text->find("<key>RunAtLoad</key>\n<true/>") != std::string::npos;
  }
};

// --- Building ------------------------------------------------------------------------------

class TrayBuild : public Tray, public ::testing::WithParamInterface<bool> {};

// Calls build_tray itself because build() would clear the very log this test compares. The log
// shows the items being created first, then the menu that holds them, then the icon that holds the
// menu.
TEST_P(TrayBuild, MakesTheFiveItemsTheMenuAndTheIconInOrder) {
  const bool autostart = GetParam();
  ASSERT_TRUE(build_tray(shell->handle(), autostart, flags, page_settings, login_files));

  EXPECT_EQ(shell->log(), (Log{"menu_item.create open", "menu_item.create autostart", "menu_item.create reload_live",
                               "menu_item.create offline_mode", "menu_item.create quit", "menu.create",
                               "tray_icon.create"}));
  // One row for each item in menu order. Only the check item's mark depends on the parameter; the
  // plain items stay unchecked.
  struct Expected {
    std::string id, text;
    Kind kind;
    bool checked;
  };
  const std::vector<Expected> expected = {
      {"open", "Open Quillomar", Kind::Plain, false},
      {"autostart", "Auto-Start on Boot", Kind::Check, autostart},
      {"reload_live", "Connect to Live Platform (Online)", Kind::Plain, false},
      {"offline_mode", "Switch to Cached Offline Bundle", Kind::Plain, false},
      {"quit", "Quit Quillomar", Kind::Plain, false},
  };
  auto items = shell->menu_items();
  // Has to be an ASSERT: the loop below indexes both lists with the same number, so unequal sizes
  // would read past the end of one.
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(items[i].id, expected[i].id);
    EXPECT_EQ(items[i].text, expected[i].text);
    EXPECT_EQ(items[i].kind, expected[i].kind);
    EXPECT_TRUE(items[i].enabled);
    EXPECT_EQ(items[i].checked, expected[i].checked);
  }

  auto tray = shell->tray_icons().at(0);
  EXPECT_EQ(tray.tooltip, "Quillomar Desktop");
  ASSERT_TRUE(tray.icon);
  EXPECT_EQ(tray.icon->width, 32);
  EXPECT_EQ(tray.icon->height, 32);
  EXPECT_EQ(tray.icon->pixels, default_icon().pixels);
  EXPECT_FALSE(tray.icon_is_template);
  EXPECT_TRUE(tray.menu_on_left_click);
  ASSERT_TRUE(tray.menu);
  EXPECT_EQ(FakeShell::item_ids(*tray.menu), (Log{"open", "autostart", "reload_live", "offline_mode", "quit"}));
  EXPECT_TRUE(tray.on_menu);
  EXPECT_TRUE(tray.on_click);
}

INSTANTIATE_TEST_SUITE_P(LaunchAtLogin, TrayBuild, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

// A missing image is no error: build() still asserts that the tray was made, and the icon in it is
// simply empty.
TEST_F(Tray, IconWithoutImageWhenTheConfigurationHasNone) {
  shell->window_icon.reset();
  build();
  EXPECT_FALSE(shell->tray_icons().at(0).icon);
}

class TrayBuildFailure : public Tray, public ::testing::WithParamInterface<std::string> {};

// The parameter serves as the request to fail and as the log line to expect. With "menu.create",
// the five items are made, the error reads "menu.create failed", that request is the last one
// logged and no tray icon exists.
TEST_P(TrayBuildFailure, StopsAtTheFirstCreationThatFails) {
  shell->fail_creation = GetParam();
  shell::Status status = build_tray(shell->handle(), true, flags, page_settings, login_files);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().description, GetParam() + " failed");
  auto log = shell->log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), GetParam());  // nothing after it was attempted
  EXPECT_TRUE(shell->tray_icons().empty());
}

INSTANTIATE_TEST_SUITE_P(Creations, TrayBuildFailure,
                         ::testing::Values("menu_item.create open", "menu_item.create autostart",
                                           "menu_item.create reload_live", "menu_item.create offline_mode",
                                           "menu_item.create quit", "menu.create", "tray_icon.create"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "menu_item.create open" becomes "menu_item_create_open".
                           std::string name = info.param;
                           for (char& c : name) {
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can have.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// --- Menu handler --------------------------------------------------------------------------

FakeWindowState kHiddenAt(std::string url) {
  return {.visible = false, .minimized = false, .focused = false, .url = std::move(url)};
}

TEST_F(Tray, OpenRevealsTheHiddenWindow) {
  build();
  // Hidden, minimized and unfocused at once, so each of the three reveal requests has something to
  // change.
  shell->set_window_state("main", {.visible = false, .minimized = true, .focused = false, .url = ""});
  shell->pick_menu_item("open");
  EXPECT_EQ(shell->log(), (Log{"menu_event open", kReveal[0], kReveal[1], kReveal[2]}));
  auto state = shell->window_state("main");
  EXPECT_TRUE(state.visible && !state.minimized && state.focused);
}

// Open is not a toggle: it sends the same three requests to a window that is already in front,
// where a click on the icon would hide it.
TEST_F(Tray, OpenLeavesAVisibleFocusedWindowVisibleAndFocused) {
  build();
  shell->pick_menu_item("open");
  auto state = shell->window_state("main");
  EXPECT_TRUE(state.visible && state.focused);
  EXPECT_EQ(shell->log(), (Log{"menu_event open", kReveal[0], kReveal[1], kReveal[2]}));
}

TEST_F(Tray, OpenWithoutMainWindowDoesNothing) {
  build();
  shell->remove_window("main");
  shell->pick_menu_item("open");
  EXPECT_EQ(shell->log(), Log{"menu_event open"});
}

TEST_F(Tray, QuitExitsWithStatusZeroAlsoWhenTheWindowIsHidden) {
  build();
  shell->set_window_state("main", {.visible = false, .minimized = false, .focused = false, .url = ""});
  shell->pick_menu_item("quit");
  EXPECT_EQ(shell->exit_status(), 0);
  EXPECT_EQ(shell->log(), (Log{"menu_event quit", "exit 0"}));
}

// Starting from on, the first pick unchecks the item and writes false, and the second checks it
// and writes true. The comparison with false also proves that a file was written, since a missing
// file gives an empty answer that equals neither value.
TEST_F(Tray, AutostartWritesTheFlippedStateEachTime) {
  build(true);
  pick_autostart();
  EXPECT_FALSE(checked("autostart"));
  EXPECT_EQ(file_run_at_load(), false);
  EXPECT_FALSE(login_agent::is_autostart_enabled());
  pick_autostart();
  EXPECT_TRUE(checked("autostart"));
  EXPECT_EQ(file_run_at_load(), true);
  EXPECT_TRUE(login_agent::is_autostart_enabled());
}

TEST_F(Tray, AutostartStartingOffIsTurnedOn) {
  build(false);
  pick_autostart();
  EXPECT_EQ(file_run_at_load(), true);
}

// The item starts checked, so the pick unchecks it and a readable state would have written off.
// Finding on in the file shows that the value came from the fallback for a failed read.
TEST_F(Tray, AutostartWritesOnWhenTheCheckedStateCannotBeRead) {
  build(true);
  shell->fail_check_state = true;
  pick_autostart();  // flips the item to unchecked, which cannot be read
  EXPECT_EQ(file_run_at_load(), true);
}

// A pick whose files cannot be written: something stands where a file or its folder goes. The item
// then shows what the files hold, as the next start reads them, and the user is told when that is
// not the pick.
struct UnwrittenRow {
  std::string name;
  std::string in_the_way;  // "agent file", "entry", "autostart folder"
  bool initial;            // the state before the pick
  bool kept;               // what the files hold afterwards
};
// GoogleTest finds this by argument lookup and prints the row's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const UnwrittenRow& row, std::ostream* out) { *out << row.name; }

class TrayUnwritten : public Tray, public ::testing::WithParamInterface<UnwrittenRow> {};

// A pick asks for the opposite of the initial state. If the files still hold the initial state
// afterwards, the pick did not take: the item is set back and a notice is shown. If they hold the
// opposite, it took, even though one of the files could not be written, and nothing more is
// logged.
TEST_P(TrayUnwritten, ShowsWhatTheFilesHoldAndSaysSoWhenThatIsNotThePick) {
  const UnwrittenRow& row = GetParam();
  // Has to come before the obstacle is placed, so that this write succeeds and the files really
  // hold the initial state.
  ASSERT_TRUE(login_agent::write_launch_at_login(row.initial));
  const fs::path entry = *login_agent::xdg_autostart_entry_path();
  if (row.in_the_way == "autostart folder") {
    // The whole folder goes, along with any entry in it, and a plain file takes its name, so no
    // entry can be created below that path.
    fs::remove_all(entry.parent_path());
    testing::write_file(entry.parent_path(), "not a folder");
  } else {
    const fs::path blocked = row.in_the_way == "entry" ? entry : agent_file;
    // The file has to go first, because a folder cannot be created under a name that a regular
    // file holds.
    fs::remove(blocked);
    fs::create_directories(blocked);  // a folder where the file goes
  }
  build(row.initial);
  pick_autostart();
  EXPECT_EQ(checked("autostart"), row.kept);
  EXPECT_EQ(login_agent::read_launch_at_login(), row.kept);
  Log expected{"menu_event autostart"};
  // Equal means the pick was lost. Turning off with the entry blocked keeps on, so the log gains
  // "autostart.set_checked true" and the still-on notice. With the agent file blocked, on became
  // off as picked, so the log ends at the menu event.
  if (row.kept == row.initial) {
    const std::string title(row.kept ? kAutostartStillOnTitle : kAutostartStillOffTitle);
    expected.push_back(std::string("autostart.set_checked ") + (row.kept ? "true" : "false"));
    expected.push_back("failure notice " + title + ": " + std::string(kAutostartNotWrittenBody));
  }
  EXPECT_EQ(shell->log(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TrayUnwritten,
    ::testing::Values(UnwrittenRow{"EntryInTheWayOfTurningOff", "entry", true, true},
                      UnwrittenRow{"AutostartFolderInTheWayOfTurningOn", "autostart folder", false, false},
                      // The entry speaks for the choice on Linux and took it.
                      UnwrittenRow{"LoginAgentFileInTheWayWhileTheEntryTookIt", "agent file", true, false}),
    [](const auto& info) { return info.param.name; });

// The counterpart of the failed writes above: once the files hold the pick, the item is not set
// again and no notice appears.
TEST_F(Tray, AWrittenPickTellsNothingAndLeavesTheItem) {
  build(true);
  pick_autostart();
  EXPECT_EQ(shell->log(), (Log{"menu_event autostart"}));
}

// The files are written on the worker: the pick returns while an earlier write still holds it.
TEST_F(Tray, APickDoesNotWaitForTheWrite) {
  build(true);
  std::promise<void> release;
  // Occupies the worker until the promise is set, so the write queued by the pick has to wait
  // behind this job.
  login_files->run([held = release.get_future().share()] { held.wait(); });
  shell->pick_menu_item("autostart");
  // Empty rather than false: the pick has returned and no file exists yet.
  EXPECT_EQ(file_run_at_load(), std::nullopt);
  // Must come before wait_idle(), which would otherwise wait for a job that nothing releases.
  release.set_value();
  login_files->wait_idle();
  EXPECT_EQ(file_run_at_load(), false);
}

TEST_F(Tray, QuitWaitsForTheWritesPickedBeforeIt) {
  build(true);
  std::promise<void> release;
  login_files->run([held = release.get_future().share()] { held.wait(); });
  shell->pick_menu_item("autostart");
  // The release has to come from another thread, because the quit pick below holds this one until
  // the worker is done. The delay gives quit time to begin waiting first.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
  });
  shell->pick_menu_item("quit");
  // Read straight after the pick with no wait of its own, so a quit that did not wait for the
  // queued write would most likely find no file here.
  EXPECT_EQ(file_run_at_load(), false);
  EXPECT_EQ(shell->exit_status(), 0);
  // A thread that is still joinable when destroyed ends the whole process, so the join must be
  // reached. The checks above are EXPECTs, which do not return early.
  releaser.join();
}

TEST_F(Tray, OfflineModeAndReloadLiveSwitchThePageSourceAndReveal) {
  build();
  shell->set_window_state("main", kHiddenAt("https://app.quillomar.ai/chat"));
  // Set by hand to match the live page in the window, so that the offline pick has a flag to
  // clear.
  flags.showing_live->store(true);

  shell->pick_menu_item("offline_mode");
  auto state = shell->window_state("main");
  EXPECT_EQ(state.url, settings.offline_url);
  EXPECT_TRUE(state.visible && state.focused);
  EXPECT_TRUE(flags.manual_offline->load());
  EXPECT_FALSE(flags.showing_live->load());

  // Hidden again, so the second pick has to reveal the window itself and cannot profit from the
  // first one.
  shell->set_window_state("main", kHiddenAt(settings.offline_url));
  shell->pick_menu_item("reload_live");
  state = shell->window_state("main");
  EXPECT_EQ(state.url, settings.live_url);
  EXPECT_TRUE(state.visible && state.focused);
  EXPECT_FALSE(flags.manual_offline->load());
  EXPECT_TRUE(flags.showing_live->load());
}

class TrayUnknownId : public Tray, public ::testing::WithParamInterface<std::string> {};

// The ids are near misses of real ones, so the handler must compare the whole id, including case
// and spaces. A hidden window with a page of its own makes a mistaken reveal or page switch show
// in the log.
TEST_P(TrayUnknownId, ChangesNothing) {
  build();
  shell->set_window_state("main", {.visible = false, .minimized = false, .focused = false, .url = "x"});
  shell->pick_menu_item(GetParam());
  EXPECT_EQ(shell->log(), Log{"menu_event " + GetParam()});
  EXPECT_FALSE(shell->exit_status());
  EXPECT_FALSE(fs::exists(agent_file));
  EXPECT_FALSE(flags.manual_offline->load());
  EXPECT_FALSE(flags.showing_live->load());
  EXPECT_TRUE(checked("autostart"));
}

// The explicit length of 5 keeps the trailing NUL in the string; a comparison that stopped at the
// NUL would take it for "quit". Rows are named by index because these ids are not valid test
// names.
INSTANTIATE_TEST_SUITE_P(Ids, TrayUnknownId,
                         ::testing::Values("", "Quit", "QUIT", "quit ", " open", "autostart\n", "reload-live",
                                           "offline", std::string("quit\0", 5), "settings"),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// --- Tray click handler --------------------------------------------------------------------

struct ClickRow {
  std::string name;
  Event event;
  FakeWindowState before;
  // Makes the shell fail when asked for the window's state; the handler then treats each answer as
  // false.
  bool fail_queries;
  // Empty when the event must do nothing. Unlike a menu pick, firing a tray event adds no line of
  // its own to the log.
  Log requests;  // window requests made
};

void PrintTo(const ClickRow& row, std::ostream* out) { *out << row.name; }

Event click(Event::Button button, Event::ButtonState state) {
  Event event;
  event.kind = Event::Kind::Click;
  event.button = button;
  event.button_state = state;
  return event;
}

// For events that involve no button state: the button fields keep their defaults.
Event pointer(Event::Kind kind) {
  Event event;
  event.kind = kind;
  return event;
}

const Event kLeftUp = click(Event::Button::Left, Event::ButtonState::Up);
// Copies kLeftUp, so it has to be defined after it; constants in one file are initialised from top
// to bottom.
const Event kLeftUpOnBalloon = [] {
  Event event = kLeftUp;
  event.answers_balloon = true;
  return event;
}();
const FakeWindowState kShownFocused{.visible = true, .minimized = false, .focused = true, .url = ""};
const FakeWindowState kShownUnfocused{.visible = true, .minimized = false, .focused = false, .url = ""};
const FakeWindowState kHidden{.visible = false, .minimized = false, .focused = false, .url = ""};
// Still counts as visible while minimized, so visibility alone would not tell the handler that the
// window needs revealing.
const FakeWindowState kMinimized{.visible = true, .minimized = true, .focused = false, .url = ""};

class TrayClick : public Tray, public ::testing::WithParamInterface<ClickRow> {};

// A left release hides the window only if it is shown and focused and the event does not answer a
// balloon; in the other states it reveals. Presses, other buttons, double clicks and pointer
// movement make no request, so one click acts once, on its release.
TEST_P(TrayClick, TogglesTheWindowOnlyOnTheLeftButtonRelease) {
  build();
  shell->set_window_state("main", GetParam().before);
  shell->fail_queries = GetParam().fail_queries;
  shell->fire_tray_event(GetParam().event);
  EXPECT_EQ(shell->log(), GetParam().requests);
}

INSTANTIATE_TEST_SUITE_P(
    Events, TrayClick,
    ::testing::Values(
        ClickRow{"LeftReleaseOnFocusedWindowHides", kLeftUp, kShownFocused, false, {"main.hide"}},
        ClickRow{"LeftReleaseOnHiddenWindowReveals", kLeftUp, kHidden, false, kReveal},
        ClickRow{"LeftReleaseOnMinimizedWindowReveals", kLeftUp, kMinimized, false, kReveal},
        ClickRow{"LeftReleaseOnUnfocusedWindowReveals", kLeftUp, kShownUnfocused, false, kReveal},
        ClickRow{"FailedQueriesCountAsFalse", kLeftUp, kShownFocused, true, kReveal},
        // The balloon's click revealed the window just before: the same press does not hide it.
        ClickRow{"LeftReleaseAnsweringABalloonOnFocusedWindowReveals", kLeftUpOnBalloon, kShownFocused, false, kReveal},
        ClickRow{"LeftReleaseAnsweringABalloonOnHiddenWindowReveals", kLeftUpOnBalloon, kHidden, false, kReveal},
        ClickRow{"LeftPress", click(Event::Button::Left, Event::ButtonState::Down), kShownFocused, false, {}},
        ClickRow{"LeftPressOnHidden", click(Event::Button::Left, Event::ButtonState::Down), kHidden, false, {}},
        ClickRow{"RightRelease", click(Event::Button::Right, Event::ButtonState::Up), kHidden, false, {}},
        ClickRow{"RightPress", click(Event::Button::Right, Event::ButtonState::Down), kShownFocused, false, {}},
        ClickRow{"MiddleRelease", click(Event::Button::Middle, Event::ButtonState::Up), kHidden, false, {}},
        ClickRow{"DoubleClick", pointer(Event::Kind::DoubleClick), kShownFocused, false, {}},
        ClickRow{"DoubleClickOnHidden", pointer(Event::Kind::DoubleClick), kHidden, false, {}},
        ClickRow{"PointerEnters", pointer(Event::Kind::Enter), kHidden, false, {}},
        ClickRow{"PointerMoves", pointer(Event::Kind::Move), kShownFocused, false, {}},
        ClickRow{"PointerLeaves", pointer(Event::Kind::Leave), kHidden, false, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Tray, ClickWithoutMainWindowDoesNothing) {
  build();
  shell->remove_window("main");
  shell->fire_tray_event(kLeftUp);
  EXPECT_TRUE(shell->log().empty());
}

// Nothing resets the window in between: the fake applies the hide, and the second click decides on
// the state the first one left.
TEST_F(Tray, ClickTogglesBackAndForth) {
  build();
  shell->fire_tray_event(kLeftUp);
  EXPECT_FALSE(shell->window_state("main").visible);
  shell->fire_tray_event(kLeftUp);
  auto state = shell->window_state("main");
  EXPECT_TRUE(state.visible && state.focused);
}

// --- In the setup step ---------------------------------------------------------------------

TEST_F(Tray, SetupStepStartsTheCheckItemInTheFileAnswer) {
  // Off is written first because the fixture's build() defaults to on; an unchecked item can then
  // be traced to the file.
  login_agent::set_autostart_enabled(false);
  ASSERT_TRUE(app::setup_step(shell->handle(), settings, flags, threads));
  shell->discard_first_page_choice();
  EXPECT_FALSE(checked("autostart"));
}

// The settled step writes the answer back once the page has loaded; an answer the user gave in the
// tray meanwhile stands, and the step writes the files in the start's answer otherwise.
TEST_F(Tray, SettledStepWritesTheAnswerAndKeepsAChoiceMadeInTheTrayBeforeIt) {
  login_agent::set_autostart_enabled(true);
  ASSERT_TRUE(app::setup_step(shell->handle(), settings, flags, threads));
  shell->discard_first_page_choice();
  app::settled_step(*threads->login_files);
  threads->login_files->wait_idle();
  EXPECT_EQ(file_run_at_load(), true);

  // The pick's write and the settled step's run in the order they were given.
  shell->pick_menu_item("autostart");
  // The pick's write of off is already queued, so the settled step comes after it. The start's
  // answer was on, and writing that now would undo the pick; off in the file shows that the step
  // left the choice alone.
  app::settled_step(*threads->login_files);
  threads->login_files->wait_idle();
  EXPECT_EQ(file_run_at_load(), false);
  EXPECT_FALSE(login_agent::is_autostart_enabled());
}

// The guard listener is started before the tray is made, so it is in place and accepting
// connections even though the step returns an error.
TEST_F(Tray, SetupStepFailsWhenTheTrayCannotBeMadeAfterTheGuardListener) {
  shell->fail_creation = "tray_icon.create";
  // The guard as the start claimed it.
  threads->claimed_guard = single_instance::guard_check({settings.guard_address, "", {}}, false);
  shell::Status status = app::setup_step(shell->handle(), settings, flags, threads);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().description, "tray_icon.create failed");
  EXPECT_EQ(file_run_at_load(), std::nullopt);  // the settled step's, which a failed setup never reaches
  EXPECT_TRUE(threads->guard_listener.has_value());
  EXPECT_TRUE(testing::is_listening(guard_port));
}

TEST_F(Tray, FailedTrayEndsTheProcessWithStatus101) {
  shell->fail_creation = "menu.create";
  // The statement runs in a child process, so its exit does not end the test run and its changes
  // to the shell are not seen here. The pattern is anchored at both ends: the message must be all
  // that the child writes to standard error.
  EXPECT_EXIT(app::run(settings, [this] { return std::make_unique<testing::FakeBackend>(shell); }),
              ::testing::ExitedWithCode(base::kFatalExitStatus),
              "^failed to set up the Quillomar desktop application: menu.create failed\n$");
}

}  // namespace
}  // namespace quillomar::tray
