// SPDX-License-Identifier: MIT
#include "login_agent/xdg_autostart.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/setup.h"
#include "base/xdg_folders.h"
#include "login_agent/launch_at_login.h"
#include "support/desktop_entry_reader.h"
#include "support/fake_shell.h"
#include "support/loopback.h"
#include "support/loopback_port.h"
#include "support/scoped_env.h"
#include "tray/tray.h"

namespace quillomar::login_agent {
namespace {

namespace fs = std::filesystem;
using testing::EnvVarGuard;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// What a desktop reads from the entry text: the keys of its main group and Exec's argument list.
testing::DesktopEntry read_entry(const std::optional<std::string>& text) {
  // ADD_FAILURE records the failure without stopping the test. The empty entry returned here lets
  // the caller's comparisons run on and fail in their own right.
  if (!text) {
    ADD_FAILURE() << "no entry";
    return {};
  }
  auto entry = testing::read_desktop_entry(*text);
  if (!entry) {
    ADD_FAILURE() << "GLib refuses the entry:\n" << *text;
    return {};
  }
  return *entry;
}

// The entry starts program hidden at login when on, and is switched off (but kept) otherwise.
void expect_entry(const std::optional<std::string>& text, const std::string& program, bool on) {
  testing::DesktopEntry entry = read_entry(text);
  // Exec is compared after the reader has undone quoting and escapes, so the program must come
  // back as one argument equal to the plain path, however many spaces or quotes it holds.
  EXPECT_EQ(entry.exec, (std::vector<std::string>{program, "--hidden"}));
  EXPECT_EQ(entry.keys["TryExec"], program);
  EXPECT_EQ(entry.keys["Type"], "Application");
  EXPECT_EQ(entry.keys["Name"], "Quillomar");
  EXPECT_EQ(entry.keys["Icon"], "io.quillomar.desktop");
  EXPECT_EQ(entry.keys["Terminal"], "false");
  // The two switches say the same thing in opposite senses: an entry that is off has Hidden=true
  // and X-GNOME-Autostart-enabled=false. Both are written, and each must match.
  EXPECT_EQ(entry.keys["Hidden"], on ? "false" : "true");
  EXPECT_EQ(entry.keys["X-GNOME-Autostart-enabled"], on ? "true" : "false");
  // The program's own reading of the entry has to agree with the desktop's reading checked above.
  EXPECT_EQ(autostart_entry_state(text), on ? EntryState::Enabled : EntryState::Disabled);
}

// In these tests the running executable is the test binary itself, so this is the path a written
// entry should name.
std::string this_executable() { return fs::read_symlink("/proc/self/exe").string(); }

// --- Location ------------------------------------------------------------------------------

struct PathRow {
  const char* name;
  std::optional<std::string> home;
  std::optional<std::string> config_home;
  std::optional<std::string> expected;
};

class EntryPath : public ::testing::TestWithParam<PathRow> {};

TEST_P(EntryPath, FollowsTheBaseDirectoryRules) {
  // An unset variable and an empty one both arrive here as an empty string, so the rows for the
  // two must expect the same path.
  const base::xdg::Environment env{.home = GetParam().home.value_or(""),
                                   .config_home = GetParam().config_home.value_or("")};
  EXPECT_EQ(xdg_autostart_entry_path(env), GetParam().expected);
}

// The config folder is used only when it is an absolute path; otherwise ".config" under the home
// folder takes its place, and that home must be absolute too. So "cfg" with "/home/ann" gives a
// path under "/home/ann/.config", and "home/ann" alone gives none. A slash at the end is not
// doubled, and bytes that are not UTF-8 are kept as they are.
INSTANTIATE_TEST_SUITE_P(
    Rows, EntryPath,
    ::testing::Values(
        PathRow{"ConfigHome", "/home/ann", "/cfg", "/cfg/autostart/io.quillomar.desktop.desktop"},
        PathRow{"ConfigHomeWithSlash", "/home/ann", "/cfg/", "/cfg/autostart/io.quillomar.desktop.desktop"},
        PathRow{"ConfigHomeUnset", "/home/ann", std::nullopt,
                "/home/ann/.config/autostart/io.quillomar.desktop.desktop"},
        PathRow{"ConfigHomeEmpty", "/home/ann", "", "/home/ann/.config/autostart/io.quillomar.desktop.desktop"},
        PathRow{"ConfigHomeRelativeIsIgnored", "/home/ann", "cfg",
                "/home/ann/.config/autostart/io.quillomar.desktop.desktop"},
        PathRow{"ConfigHomeNotUtf8IsAFolderLikeAnyOther", "/home/ann", "/cfg\xff",
                "/cfg\xff/autostart/io.quillomar.desktop.desktop"},
        PathRow{"HomeWithSlash", "/home/ann/", std::nullopt,
                "/home/ann/.config/autostart/io.quillomar.desktop.desktop"},
        PathRow{"ConfigHomeWithoutHome", std::nullopt, "/cfg", "/cfg/autostart/io.quillomar.desktop.desktop"},
        PathRow{"NoHome", std::nullopt, std::nullopt, std::nullopt},
        PathRow{"EmptyHome", "", std::nullopt, std::nullopt},
        PathRow{"RelativeHome", "home/ann", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The Exec argument -----------------------------------------------------------------------

struct ExecRow {
  const char* name;
  std::string path;
  // Without a value the path cannot be written as an Exec argument at all.
  std::optional<std::string> expected;
};

class ExecArgument : public ::testing::TestWithParam<ExecRow> {};

TEST_P(ExecArgument, QuotesAndEscapesAsDesktopEntriesRequire) {
  EXPECT_EQ(exec_argument(GetParam().path), GetParam().expected);
}

// Two layers are applied in turn. For "/opt/$HOME/q" quoting puts one backslash before the dollar
// sign, and the string escapes then double it, so the file holds two. A percent sign is doubled
// because Exec uses it for field codes, but it does not call for quotes by itself. Tab and newline
// become \t and \n inside quotes, while other control characters, bad UTF-8, relative and empty
// paths are refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExecArgument,
    ::testing::Values(
        ExecRow{"Plain", "/usr/bin/quillomar-desktop", "/usr/bin/quillomar-desktop"},
        ExecRow{"Space", "/opt/Quill App/quillomar-desktop", "\"/opt/Quill App/quillomar-desktop\""},
        ExecRow{"Ampersand", "/opt/a&b/q", "\"/opt/a&b/q\""},
        ExecRow{"SingleQuote", "/opt/it's/q", "\"/opt/it's/q\""},
        ExecRow{"DoubleQuote", "/opt/say \"hi\"/q", "\"/opt/say \\\\\"hi\\\\\"/q\""},
        ExecRow{"Dollar", "/opt/$HOME/q", "\"/opt/\\\\$HOME/q\""},
        ExecRow{"Backtick", "/opt/`id`/q", "\"/opt/\\\\`id\\\\`/q\""},
        // Quoting doubles the backslash, the string escapes double both again.
        ExecRow{"Backslash", "/opt/a\\b/q", "\"/opt/a\\\\\\\\b/q\""},
        ExecRow{"PercentIsDoubled", "/opt/100%/q", "/opt/100%%/q"},
        ExecRow{"PercentInQuotes", "/opt/100 %/q", "\"/opt/100 %%/q\""},
        ExecRow{"Tab", "/opt/a\tb/q", "\"/opt/a\\tb/q\""},
        ExecRow{"Newline", "/opt/a\nb/q", "\"/opt/a\\nb/q\""},
        ExecRow{"EqualsAndNonAscii", "/opt/Grüße=1/q", "/opt/Grüße=1/q"},
        ExecRow{"OtherControlCharacter", "/opt/a\rb/q", std::nullopt},
        ExecRow{"Delete", "/opt/a\x7f" "b/q", std::nullopt},
        ExecRow{"NotUtf8", "/opt/\xff/q", std::nullopt},
        ExecRow{"Relative", "build/quillomar-desktop", std::nullopt},
        ExecRow{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Every path exec_argument accepts comes back whole from a desktop's reading of the entry.
TEST_P(ExecArgument, ReadsBackAsTheProgramItNames) {
  // Rows that expect a refusal have no argument to read back.
  if (!GetParam().expected) return;
  expect_entry(autostart_entry_text(true, GetParam().path), GetParam().path, true);
  // An entry that is off still names its program in full, so it is read back in the same way.
  expect_entry(autostart_entry_text(false, GetParam().path), GetParam().path, false);
}

TEST(EntryText, PassesTheDesktopEntryValidator) {
  TempDir folder;
  // The validator expects the .desktop ending, so the file has the name it would have in the
  // autostart folder.
  const fs::path file = folder.path() / "io.quillomar.desktop.desktop";
  write_file(file, autostart_entry_text(true, "/opt/Quill App/q"));
  // The tool's output is sent to stderr so that its complaints show beside the failure. The
  // command must be installed: a shell that cannot find it returns a status other than 0.
  EXPECT_EQ(std::system(("desktop-file-validate '" + file.string() + "' >&2").c_str()), 0);
}

// --- What an entry says ----------------------------------------------------------------------

struct StateRow {
  const char* name;
  std::optional<std::string> text;
  EntryState expected;
};

class State : public ::testing::TestWithParam<StateRow> {};

TEST_P(State, IsReadFromTheDesktopEntryGroup) { EXPECT_EQ(autostart_entry_state(GetParam().text), GetParam().expected); }

// Missing stands only for an absent file. Any text counts as Enabled unless its [Desktop Entry]
// group says otherwise, so even an empty or damaged file is Enabled. One switch turned off is
// enough: Hidden=true wins over X-GNOME-Autostart-enabled=true, and
// X-GNOME-Autostart-enabled=false wins over Hidden=false. Key and value must match in case, and
// lines in other groups or before the first one do not count. The damaged text gives its length of
// 4 because it begins with a NUL.
INSTANTIATE_TEST_SUITE_P(
    Rows, State,
    ::testing::Values(
        StateRow{"NoFile", std::nullopt, EntryState::Missing},
        StateRow{"WrittenOn", autostart_entry_text(true, "/q"), EntryState::Enabled},
        StateRow{"WrittenOff", autostart_entry_text(false, "/q"), EntryState::Disabled},
        StateRow{"HiddenTrue", "[Desktop Entry]\nExec=/q\nHidden=true\n", EntryState::Disabled},
        StateRow{"GnomeDisabled", "[Desktop Entry]\nExec=/q\nX-GNOME-Autostart-enabled=false\n", EntryState::Disabled},
        StateRow{"GnomeDisabledOverOurHiddenFalse",
                 "[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=false\n", EntryState::Disabled},
        StateRow{"HiddenTrueOverGnomeEnabled", "[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=true\n",
                 EntryState::Disabled},
        StateRow{"SpacesAroundTheEquals", "[Desktop Entry]\nHidden = true\n", EntryState::Disabled},
        StateRow{"CarriageReturns", "[Desktop Entry]\r\nHidden=true\r\n", EntryState::Disabled},
        StateRow{"LastLineWithoutNewline", "[Desktop Entry]\nHidden=true", EntryState::Disabled},
        StateRow{"CommentedOut", "[Desktop Entry]\n#Hidden=true\n", EntryState::Enabled},
        StateRow{"OtherGroup", "[Desktop Entry]\nExec=/q\n[Desktop Action x]\nHidden=true\n", EntryState::Enabled},
        StateRow{"BeforeAnyGroup", "Hidden=true\n[Desktop Entry]\nExec=/q\n", EntryState::Enabled},
        StateRow{"ValuesAreCaseSensitive", "[Desktop Entry]\nHidden=True\n", EntryState::Enabled},
        StateRow{"KeysAreCaseSensitive", "[Desktop Entry]\nhidden=true\n", EntryState::Enabled},
        StateRow{"CopiedApplicationEntry", "[Desktop Entry]\nType=Application\nExec=quillomar-desktop\n",
                 EntryState::Enabled},
        StateRow{"Damaged", std::string("\0\xff\n=", 4), EntryState::Enabled},
        StateRow{"Empty", "", EntryState::Enabled}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Reconciling with the login agent answer -------------------------------------------------

struct ReconcileRow {
  const char* name;
  bool login_agent_answer;
  bool entry_was_written;
  EntryState entry;
  bool expected;
};

class Reconcile : public ::testing::TestWithParam<ReconcileRow> {};

TEST_P(Reconcile, TheEntrySpeaksForTheUser) {
  const ReconcileRow& row = GetParam();
  EXPECT_EQ(reconcile_launch_at_login(row.login_agent_answer, row.entry_was_written, row.entry), row.expected);
}

// An entry that exists decides alone, whatever the login agent says. When it is missing, the
// record of an earlier write decides: if there was one, the user removed the entry and the answer
// is off, so true, true, Missing gives false. If there was none, the login agent's answer stands,
// so true, false, Missing gives true.
INSTANTIATE_TEST_SUITE_P(
    Rows, Reconcile,
    ::testing::Values(
        ReconcileRow{"FirstStart", true, false, EntryState::Missing, true},
        ReconcileRow{"OnlyTheLoginAgentFileSaysOff", false, false, EntryState::Missing, false},
        ReconcileRow{"EntryRemovedByTheUser", true, true, EntryState::Missing, false},
        ReconcileRow{"EntryRemovedWhileOff", false, true, EntryState::Missing, false},
        ReconcileRow{"EntryOn", true, true, EntryState::Enabled, true},
        ReconcileRow{"EntryTurnedOffInTheDesktopSettings", true, true, EntryState::Disabled, false},
        ReconcileRow{"EntryTurnedOnInTheDesktopSettings", false, true, EntryState::Enabled, true},
        ReconcileRow{"EntryOff", false, true, EntryState::Disabled, false},
        ReconcileRow{"EntryPutThereByHand", false, false, EntryState::Enabled, true},
        ReconcileRow{"DisabledEntryPutThereByHand", true, false, EntryState::Disabled, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- On disk, through the setup step and the tray ---------------------------------------------

class LaunchAtLogin : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, and the guards and paths below are made from
  // this folder, so it has to come first. On the way out the guards are destroyed before the
  // folder is.
  TempDir home;
  EnvVarGuard home_var{"HOME", home.str()};
  // Both folder variables are cleared so that the defaults under the temporary home apply and the
  // settings of whoever runs the tests have no effect.
  EnvVarGuard config_var{"XDG_CONFIG_HOME", std::nullopt};
  EnvVarGuard state_var{"XDG_STATE_HOME", std::nullopt};
  fs::path entry = home.path() / ".config/autostart/io.quillomar.desktop.desktop";
  // Remembers that an entry was written once. It is what tells an entry removed by the user from a
  // first start, where the entry is missing as well.
  fs::path record = home.path() / ".local/state/io.quillomar.desktop/autostart-entry-written";
  fs::path agent = home.path() / kLaunchAgentRelativePath;
  std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();
  testing::LoopbackPort platform;  // refuses at once: the first page choice goes offline

  // Runs the setup step and then the settled step as a start would; answers the check item's
  // initial state.
  bool start() {
    // Each call gets a new shell, so a second start in one test sees only what the first one left
    // on disk.
    shell = std::make_shared<testing::FakeShell>();
    shell->add_window("main");
    app::RunSettings settings = app::RunSettings::built_in();
    // A free port is looked up at each start instead of relying on a fixed one being unused.
    settings.guard_address = testing::loopback_address(testing::free_loopback_port());
    settings.probe_address = platform.address();
    threads = std::make_shared<app::OwnedThreads>(base::steady_clock());
    EXPECT_TRUE(app::setup_step(shell->handle(), settings, connectivity::PageFlags::create(),
                                threads));
    shell->discard_first_page_choice();
    app::settled_step(*threads->login_files);
    // The login files are written on a thread of their own, so tests may look at them only after
    // it is idle.
    threads->login_files->wait_idle();
    // The item is found by its position in the menu, so a new item placed above it would need a
    // change here.
    return shell->menu_items().at(1).checked;
  }
  // The user picks the check item; answers once its files are written.
  void pick_autostart() {
    shell->pick_menu_item("autostart");
    // First the writes are waited for, then the shell is drained, so that anything they hand back
    // to the shell has run before the test goes on.
    threads->login_files->wait_idle();
    shell->drain();
  }
  std::shared_ptr<app::OwnedThreads> threads;
  // Reads the file anew on each call, so a check after a further start or pick does not see old
  // text.
  std::optional<std::string> entry_file() { return read_file(entry); }
  bool agent_on() { return is_autostart_enabled(); }
};

TEST_F(LaunchAtLogin, FirstStartWritesTheEntryOnWithThisExecutableAndTheRecord) {
  EXPECT_TRUE(start());
  expect_entry(entry_file(), this_executable(), true);
  EXPECT_TRUE(fs::exists(record));
  EXPECT_TRUE(agent_on());
  // Nothing else is left in the autostart folder: the entry was renamed into place.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(LaunchAtLogin, EntryRemovedByTheUserStaysRemovedInSpiritAndTheItemStartsOff) {
  ASSERT_TRUE(start());
  // Only the entry goes and the record stays, which reads as the user's choice to switch it off.
  // The next start puts the entry back, but in its off form.
  fs::remove(entry);
  EXPECT_FALSE(start());
  EXPECT_FALSE(agent_on());
  expect_entry(entry_file(), this_executable(), false);
}

struct UserEdit {
  const char* name;
  std::string text;
};

class LaunchAtLoginUserOff : public LaunchAtLogin, public ::testing::WithParamInterface<UserEdit> {};

TEST_P(LaunchAtLoginUserOff, IsNotOverruledAtTheNextStart) {
  ASSERT_TRUE(start());
  // Replaces the entry the first start wrote as on. The login agent file still says on, so the
  // next start has to let the entry overrule it.
  write_file(entry, GetParam().text);
  EXPECT_FALSE(start());
  EXPECT_FALSE(agent_on());
  EXPECT_EQ(autostart_entry_state(entry_file()), EntryState::Disabled);
}

// The GnomeSwitch edit adds a second X-GNOME-Autostart-enabled line after the one already written
// as true, so the later false has to count. The other edit is a different entry altogether,
// switched off by Hidden alone.
INSTANTIATE_TEST_SUITE_P(
    Edits, LaunchAtLoginUserOff,
    ::testing::Values(UserEdit{"GnomeSwitch", autostart_entry_text(true, "/usr/bin/quillomar-desktop") +
                                                  "X-GNOME-Autostart-enabled=false\n"},
                      UserEdit{"HiddenTrue", "[Desktop Entry]\nType=Application\nExec=/q\nHidden=true\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchAtLogin, EntryTurnedOnInTheDesktopSettingsWins) {
  ASSERT_TRUE(start());
  // Turns both files off first, then only the entry is turned on again. The two now disagree, and
  // the start must follow the entry and bring the login agent file into line.
  write_launch_at_login(false);
  write_file(entry, "[Desktop Entry]\nType=Application\nExec=/q\nX-GNOME-Autostart-enabled=true\n");
  EXPECT_TRUE(start());
  EXPECT_TRUE(agent_on());
  expect_entry(entry_file(), this_executable(), true);
}

TEST_F(LaunchAtLogin, CopyThatKeptOnlyTheLoginAgentFileKeepsItsAnswer) {
  // Neither an entry nor a record exists yet, so the login agent's answer is the only one there
  // is.
  set_autostart_enabled(true);
  EXPECT_TRUE(start());
  expect_entry(entry_file(), this_executable(), true);
  fs::remove_all(home.path() / ".config");
  // The record has to go along with the entry. If it stayed, the missing entry would read as
  // removed by the user and the answer would be off for that reason, which would prove nothing
  // about the login agent file.
  fs::remove_all(home.path() / ".local");
  set_autostart_enabled(false);
  EXPECT_FALSE(start());
  expect_entry(entry_file(), this_executable(), false);
}

TEST_F(LaunchAtLogin, CheckItemWritesBothFilesEachWay) {
  ASSERT_TRUE(start());
  // The item starts checked, so the first pick turns it off and the second turns it on again.
  pick_autostart();
  expect_entry(entry_file(), this_executable(), false);
  EXPECT_FALSE(agent_on());
  pick_autostart();
  expect_entry(entry_file(), this_executable(), true);
  EXPECT_TRUE(agent_on());
}

TEST_F(LaunchAtLogin, ConfigHomeIsFollowed) {
  TempDir config;
  // Set on top of the fixture's own guard for the same variable and destroyed before it, as it is
  // local to the test.
  EnvVarGuard config_home("XDG_CONFIG_HOME", config.str());
  start();
  expect_entry(read_file(config.path() / "autostart/io.quillomar.desktop.desktop"), this_executable(), true);
  // The default place must stay empty, or a desktop could be left with two entries.
  EXPECT_FALSE(fs::exists(entry));
}

struct ProgramRow {
  const char* name;
  std::optional<std::string> path;
  std::string program;
};

class EntryProgram : public LaunchAtLogin, public ::testing::WithParamInterface<ProgramRow> {};

TEST_P(EntryProgram, IsTheRunningExecutableOrTheInstalledPath) {
  // The function stands in for the lookup of the running executable, so rows can name paths that
  // this process does not have.
  write_launch_at_login(true, [path = GetParam().path] { return path; });
  expect_entry(entry_file(), GetParam().program, true);
}

// A path is used when it is absolute and can be written as an Exec argument; it need not exist, as
// "/opt/q app/q" shows. With " (deleted)" at its end, the rest is used only if a file is there:
// the test binary is, "/opt/gone/q" is not. Every other case falls back to the installed path.
INSTANTIATE_TEST_SUITE_P(
    Rows, EntryProgram,
    ::testing::Values(ProgramRow{"Absolute", "/opt/q app/q", "/opt/q app/q"},
                      // After an upgrade the loader names the replaced file so; the new one is there.
                      ProgramRow{"ReplacedWhileRunning", this_executable() + " (deleted)", this_executable()},
                      ProgramRow{"RemovedWhileRunning", "/opt/gone/q (deleted)", "/usr/bin/quillomar-desktop"},
                      ProgramRow{"Unknown", std::nullopt, "/usr/bin/quillomar-desktop"},
                      ProgramRow{"Relative", "build/q", "/usr/bin/quillomar-desktop"},
                      ProgramRow{"NotUtf8", "/opt/\xff/q", "/usr/bin/quillomar-desktop"},
                      ProgramRow{"UnwritableControlCharacter", "/opt/a\rb/q", "/usr/bin/quillomar-desktop"}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's own lines, as a desktop's settings or a dotfiles folder leave them.
const std::string kUserLines =
    "# kept in my dotfiles\n"
    "[Desktop Entry]\n"
    "Type=Application\n"
    "Name=Quillomar\n"
    "Name[de]=Quillomar (Anmeldung)\n"
    "Exec=/old/place/quillomar-desktop --hidden\n"
    "X-GNOME-Autostart-Delay=30\n"
    "Exec=/repeated\n"
    "\n"
    "[Desktop Action extra]\n"
    "Name=Something of mine\n";

// Only the lines that must survive. Type, Name and both Exec lines of the main group are left out,
// since the program sets those keys itself.
std::vector<std::string> user_lines() {
  return {"# kept in my dotfiles", "Name[de]=Quillomar (Anmeldung)", "X-GNOME-Autostart-Delay=30",
          "[Desktop Action extra]", "Name=Something of mine"};
}

void expect_user_lines(const std::optional<std::string>& text) {
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_TRUE(text);
  // The newline is part of the search, so a line that had something added at its end is not taken
  // for the user's.
  for (const std::string& line : user_lines()) EXPECT_NE(text->find(line + "\n"), std::string::npos) << line;
  testing::DesktopEntry entry = read_entry(text);
  EXPECT_EQ(entry.keys["X-GNOME-Autostart-Delay"], "30");
  // The group list shows that the user's second group is still a group of its own and that no
  // group was added or repeated.
  EXPECT_EQ(entry.groups, (std::vector<std::string>{"Desktop Entry", "Desktop Action extra"}));
}

TEST_F(LaunchAtLogin, StartAndCheckItemSetOnlyTheProgramsKeys) {
  write_file(entry, kUserLines);
  EXPECT_TRUE(start());
  // The user's text repeats Exec, and the reader gives one value per key. The comparison holds
  // only if the repeated line no longer takes the place of the program's own.
  expect_entry(entry_file(), this_executable(), true);
  expect_user_lines(entry_file());
  pick_autostart();
  expect_entry(entry_file(), this_executable(), false);
  expect_user_lines(entry_file());
}

TEST_F(LaunchAtLogin, EntryThatSaysItAlreadyIsNotWrittenAgain) {
  write_file(entry, kUserLines);
  // This first start still changes the user's text. From then on the entry says what the program
  // would write, which is the state under test.
  ASSERT_TRUE(start());
  const auto written = fs::last_write_time(entry);
  struct stat before {};
  ASSERT_EQ(::stat(entry.c_str(), &before), 0);
  ASSERT_TRUE(start());
  struct stat after {};
  ASSERT_EQ(::stat(entry.c_str(), &after), 0);
  // A file renamed into place brings another inode, while a write into the same file moves its
  // modification time. The two checks together cover both ways of writing.
  EXPECT_EQ(before.st_ino, after.st_ino) << "the entry was replaced";
  EXPECT_EQ(fs::last_write_time(entry), written);
}

TEST_F(LaunchAtLogin, LinkedEntryIsWrittenAtItsTargetKeepingTheUsersLines) {
  TempDir dotfiles;
  write_file(dotfiles.path() / "quillomar.desktop", kUserLines);
  fs::create_directories(entry.parent_path());
  // Renaming a new file onto this path would replace the link and leave the user's own file out of
  // date, so the write has to land at the link's target.
  fs::create_symlink(dotfiles.path() / "quillomar.desktop", entry);
  start();
  EXPECT_TRUE(fs::is_symlink(entry));
  expect_entry(read_file(dotfiles.path() / "quillomar.desktop"), this_executable(), true);
  expect_user_lines(read_file(dotfiles.path() / "quillomar.desktop"));
}

TEST_F(LaunchAtLogin, FailedEntryWriteLeavesNoRecord) {
  // A plain file in place of the folder makes it impossible to create the autostart folder below
  // it. The start itself must still succeed.
  write_file(home.path() / ".config", "a file where the folder should be");
  EXPECT_TRUE(start());
  // With a record but no entry, the next start would take the entry as removed by the user and
  // switch the launch off. The record may therefore follow only a write that worked.
  EXPECT_FALSE(fs::exists(record));
  EXPECT_TRUE(agent_on());
}

}  // namespace
}  // namespace quillomar::login_agent
