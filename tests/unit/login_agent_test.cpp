// SPDX-License-Identifier: MIT
#include "login_agent/launch_agent.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "app/setup.h"
#include "support/fake_shell.h"
#include "support/loopback.h"
#include "support/loopback_port.h"
#include "support/scoped_env.h"

namespace quillomar::login_agent {
namespace {

namespace fs = std::filesystem;
using testing::CwdGuard;
using testing::EnvVarGuard;
using testing::ended_process;
using testing::mode_of;
using testing::read_file;
using testing::TempDir;
using testing::UmaskGuard;
using testing::write_file;

// Has no leading slash on purpose: fs::path's operator/ would drop the home folder if the right
// side were absolute.
constexpr std::string_view kRelative = "Library/LaunchAgents/io.quillomar.desktop.plist";

// Builds the whole file the writer must produce, so tests compare it byte for byte. The program
// line goes in as given, which means a caller must pass it already escaped. run_at_load is the
// bare tag name, "true" or "false", and becomes <true/> or <false/>.
std::string expected_text(std::string_view program_line, std::string_view run_at_load) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "<dict>\n"
         "<key>Label</key>\n"
         "<string>io.quillomar.desktop</string>\n"
         "<key>ProgramArguments</key>\n"
         "<array>\n"
         "<string>" + std::string(program_line) + "</string>\n"
         "</array>\n"
         "<key>RunAtLoad</key>\n"
         "<" + std::string(run_at_load) + "/>\n"
         "</dict>\n"
         "</plist>\n";
}

// The returned function holds its own copy of the path, so it may outlive the argument. nullopt
// plays a system that cannot tell the path of the executable.
ExecutablePathSource fixed_path(std::optional<std::string> path) {
  return [path] { return path; };
}

// The code under test runs inside the test binary, so the running executable it should report is
// this one. The link under /proc exists on Linux only.
std::string this_executable() { return fs::read_symlink("/proc/self/exe").string(); }

// A test with its own HOME, a temporary folder.
class LoginAgent : public ::testing::Test {
 protected:
  // The order of these members matters: HOME is set from home, and file and folder are derived
  // from it. On the way out the guard goes before the folder it points to.
  TempDir home;
  EnvVarGuard home_var{"HOME", home.str()};
  fs::path file = home.path() / kRelative;
  fs::path folder = file.parent_path();

  // Names come in whatever order the directory gives them, so a test expecting more than one entry
  // sorts first. The folder must exist, or the iterator throws.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
  }
};

// --- Location ------------------------------------------------------------------------------

struct PathRow {
  std::string name;
  std::optional<std::string> home;
  // nullopt means that no path can be formed, which differs from a path relative to the working
  // folder.
  std::optional<std::string> expected;
};

// GoogleTest finds this overload by the row's type and shows the row's name in a failure instead
// of dumping its bytes.
void PrintTo(const PathRow& row, std::ostream* out) { *out << row.name; }

class LaunchAgentPath : public ::testing::TestWithParam<PathRow> {};

TEST_P(LaunchAgentPath, JoinsHomeWithTheRelativePath) {
  EnvVarGuard home("HOME", GetParam().home);
  EXPECT_EQ(macos_launch_agent_path(), GetParam().expected);
}

// An unset HOME gives no path, while an empty one gives the relative path without a leading slash.
// A trailing slash is not doubled. The last two rows are not valid UTF-8: the byte ff never occurs
// in it, and ed a0 80 would encode the surrogate U+D800, which the standard forbids.
INSTANTIATE_TEST_SUITE_P(
    Homes, LaunchAgentPath,
    ::testing::Values(
        PathRow{"Plain", "/Users/ann", "/Users/ann/Library/LaunchAgents/io.quillomar.desktop.plist"},
        PathRow{"TrailingSlash", "/Users/ann/", "/Users/ann/Library/LaunchAgents/io.quillomar.desktop.plist"},
        PathRow{"Root", "/", "/Library/LaunchAgents/io.quillomar.desktop.plist"},
        PathRow{"Relative", "ann", "ann/Library/LaunchAgents/io.quillomar.desktop.plist"},
        PathRow{"Empty", "", "Library/LaunchAgents/io.quillomar.desktop.plist"},
        PathRow{"NonAscii", "/Users/\xc3\xa5sa", "/Users/\xc3\xa5sa/Library/LaunchAgents/io.quillomar.desktop.plist"},
        PathRow{"Unset", std::nullopt, std::nullopt},
        PathRow{"NotUtf8", "/Users/\xff", std::nullopt},
        PathRow{"Surrogate", "/Users/\xed\xa0\x80", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// --- Reader --------------------------------------------------------------------------------

struct ReadRow {
  std::string name;
  std::optional<std::string> content;  // nullopt: no file
  bool expected;
};

void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.name; }

// LoginAgent already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Reader : public LoginAgent, public ::testing::WithParamInterface<ReadRow> {};

TEST_P(Reader, AnswersFalseOnlyForTheDisabledMarker) {
  if (GetParam().content) write_file(file, *GetParam().content);
  EXPECT_EQ(is_autostart_enabled(), GetParam().expected);
}

// Only the exact bytes of the key, one line feed and <false/> count as off, wherever they stand in
// the text. A space, a tab, a carriage return or another letter case between or within them makes
// the answer true. So does invalid UTF-8 elsewhere in the file, even with the marker present: in
// the last row the lead byte c3 is followed by "<" instead of a continuation byte.
INSTANTIATE_TEST_SUITE_P(
    Files, Reader,
    ::testing::Values(
        ReadRow{"NoFile", std::nullopt, true},
        ReadRow{"WrittenDisabled", expected_text("/opt/q", "false"), false},
        ReadRow{"WrittenEnabled", expected_text("/opt/q", "true"), true},
        ReadRow{"MarkerAlone", "<key>RunAtLoad</key>\n<false/>", false},
        ReadRow{"MarkerInsideOtherText", "junk<key>RunAtLoad</key>\n<false/>junk", false},
        ReadRow{"IndentedByHand", "<key>RunAtLoad</key>\n  <false/>", true},
        ReadRow{"IndentedKey", "  <key>RunAtLoad</key>\n\t<false/>\n", true},
        ReadRow{"SpacedByHand", "<key>RunAtLoad</key> <false/>", true},
        ReadRow{"CarriageReturn", "<key>RunAtLoad</key>\r\n<false/>", true},
        ReadRow{"OtherCase", "<key>runatload</key>\n<false/>", true},
        ReadRow{"ShorterThanMarker", "<key>RunAtLoad</key>\n<false", true},
        ReadRow{"Empty", "", true},
        ReadRow{"NotUtf8", expected_text("/opt/q", "false") + "\xff", true},
        ReadRow{"CutUtf8Sequence", expected_text("/opt/\xc3", "false"), true}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoginAgent, ReaderAnswersTrueWhenTheFileCannotBeRead) {
  fs::create_directories(file);  // a folder where the file should be
  EXPECT_TRUE(is_autostart_enabled());
}

TEST(LoginAgentWithoutHome, ReaderAnswersTrueAndWriterWritesNothing) {
  // The two values of HOME that give no path: unset, and not UTF-8.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("\xfe")}) {
    TempDir work;
    // An empty working folder would reveal a write that fell back to a relative path. The guard is
    // declared after the folder, so it is undone before the folder goes.
    CwdGuard cwd(work.path());
    EnvVarGuard home("HOME", value);
    set_autostart_enabled(false);
    EXPECT_TRUE(is_autostart_enabled());
    EXPECT_TRUE(fs::is_empty(work.path()));
  }
}

// --- Writer --------------------------------------------------------------------------------

TEST_F(LoginAgent, FirstStartWritesRunAtLoadTrueWithTheRunningExecutable) {
  EXPECT_FALSE(fs::exists(home.path() / "Library"));
  // With no file the answer is already true, so a start that writes back what it reads turns
  // launching at login on.
  ASSERT_TRUE(is_autostart_enabled());
  set_autostart_enabled(true);
  EXPECT_EQ(read_file(file), expected_text(this_executable(), "true"));
  EXPECT_TRUE(is_autostart_enabled());
}

TEST_F(LoginAgent, WritesTheFourteenLinesByteForByte) {
  set_autostart_enabled(false, fixed_path("/Applications/Quillomar.app/Contents/MacOS/quillomar-desktop"));
  EXPECT_EQ(read_file(file), expected_text("/Applications/Quillomar.app/Contents/MacOS/quillomar-desktop", "false"));
  EXPECT_FALSE(is_autostart_enabled());
  // The second write changes both the program line and the tag, so neither may be carried over
  // from the file already there.
  set_autostart_enabled(true, fixed_path("/usr/bin/quillomar-desktop"));
  EXPECT_EQ(read_file(file), expected_text("/usr/bin/quillomar-desktop", "true"));
  EXPECT_TRUE(is_autostart_enabled());
}

TEST_F(LoginAgent, LeavesNoOtherFileInTheFolder) {
  set_autostart_enabled(false);
  set_autostart_enabled(true);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"io.quillomar.desktop.plist"});
}

TEST_F(LoginAgent, WorksWhenHomeEndsWithASlash) {
  // Covers the fixture's own guard until the test ends. The path still names the same file, so the
  // fixture's file can be read as usual.
  EnvVarGuard slash("HOME", home.str() + "/");
  set_autostart_enabled(false, fixed_path("/opt/q"));
  EXPECT_EQ(read_file(file), expected_text("/opt/q", "false"));
  EXPECT_FALSE(is_autostart_enabled());
}

TEST_F(LoginAgent, EmptyHomeWritesRelativeToTheWorkingFolder) {
  TempDir work;
  CwdGuard cwd(work.path());
  EnvVarGuard empty("HOME", "");
  set_autostart_enabled(false, fixed_path("/opt/q"));
  EXPECT_EQ(read_file(work.path() / kRelative), expected_text("/opt/q", "false"));
  EXPECT_FALSE(is_autostart_enabled());
  // The fixture's home folder must stay untouched, which shows that the empty value was used and
  // no earlier one remembered.
  EXPECT_FALSE(fs::exists(file));
}

struct ProgramRow {
  std::string name;
  // What the system reports, before escaping; nullopt means it reports nothing.
  std::optional<std::string> reported;
  std::string written;  // line 9 between the string tags
};

void PrintTo(const ProgramRow& row, std::ostream* out) { *out << row.name; }

class ProgramPath : public LoginAgent, public ::testing::WithParamInterface<ProgramRow> {};

TEST_P(ProgramPath, IsWrittenEscapedOrReplacedByTheFallback) {
  set_autostart_enabled(true, fixed_path(GetParam().reported));
  EXPECT_EQ(read_file(file), expected_text(GetParam().written, "true"));
}

// Dots in the path are kept as they are, not resolved. In text, &, < and > are escaped and both
// kinds of quotes are left alone. Escaping does not look for earlier escapes, so "&amp;" becomes
// "&amp;amp;". A path that is missing or not valid UTF-8 is replaced whole by the fallback path:
// e2 9c is the pencil sign of the NonAscii row without its last byte.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramPath,
    ::testing::Values(
        ProgramRow{"Unchanged", "/opt/quillomar/./bin/../quillomar-desktop", "/opt/quillomar/./bin/../quillomar-desktop"},
        ProgramRow{"NonAscii", "/Users/\xc3\xa5sa/Apps/Q \xe2\x9c\x8e", "/Users/\xc3\xa5sa/Apps/Q \xe2\x9c\x8e"},
        ProgramRow{"Escaped", "/Apps/A&B <Q> \"x\" 'y'/q", "/Apps/A&amp;B &lt;Q&gt; \"x\" 'y'/q"},
        ProgramRow{"AlreadyEscapedTextIsEscapedAgain", "/a&amp;b", "/a&amp;amp;b"},
        ProgramRow{"NotUtf8", "/opt/\xff\xfe/q", "/Applications/Quillomar.app/Contents/MacOS/quillomar-desktop"},
        ProgramRow{"CutUtf8Sequence", "/opt/q\xe2\x9c", "/Applications/Quillomar.app/Contents/MacOS/quillomar-desktop"},
        ProgramRow{"Unavailable", std::nullopt, "/Applications/Quillomar.app/Contents/MacOS/quillomar-desktop"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoginAgent, CreatesFoldersAndFileWithTheModesLessTheMask) {
  // Folders start from 0777 and the file from 0666. Less the mask 027 that gives 0750 and 0640.
  UmaskGuard mask(027);
  set_autostart_enabled(true);
  EXPECT_EQ(mode_of(home.path() / "Library"), 0750u);
  EXPECT_EQ(mode_of(folder), 0750u);
  EXPECT_EQ(mode_of(file), 0640u);

  // Without this the second write would replace a file and take over its 0640, so the mode of a
  // new file would not be seen.
  fs::remove(file);
  UmaskGuard none(0);
  set_autostart_enabled(false);
  EXPECT_EQ(mode_of(file), 0666u);
}

struct KeptModeRow {
  std::string name;
  mode_t old_mode;
  // The mask in force while the file is replaced, not while the old one is made.
  mode_t mask;
};

void PrintTo(const KeptModeRow& row, std::ostream* out) { *out << row.name; }

class KeptMode : public LoginAgent, public ::testing::WithParamInterface<KeptModeRow> {};

// The replacing file takes the old file's permission bits, whatever the mask would give.
TEST_P(KeptMode, ReplacedFileKeepsItsPermissionBits) {
  write_file(file, expected_text("/opt/old", "true"));
  // Sets the mode explicitly, so the old file's bits do not depend on the mask the test was
  // started with.
  fs::permissions(file, fs::perms(GetParam().old_mode), fs::perm_options::replace);
  UmaskGuard mask(GetParam().mask);
  set_autostart_enabled(false, fixed_path("/opt/q"));
  EXPECT_EQ(read_file(file), expected_text("/opt/q", "false"));
  EXPECT_EQ(mode_of(file), GetParam().old_mode);
}

// In each row the mask alone would give another mode than the old one: 0666 for 0600 under mask 0,
// 0600 for 0644 under 077, and 0644 for both 0664 and 0444 under 022. The read-only file can be
// replaced because a rename needs write permission on the folder, not on the file.
INSTANTIATE_TEST_SUITE_P(
    Modes, KeptMode,
    ::testing::Values(KeptModeRow{"PrivateUnderOpenMask", 0600, 0}, KeptModeRow{"ReadableUnderClosedMask", 0644, 077},
                      KeptModeRow{"GroupWritable", 0664, 022}, KeptModeRow{"ReadOnly", 0444, 022}),
    [](const auto& info) { return info.param.name; });

// --- A symbolic link at the file's place ---------------------------------------------------

struct LinkRow {
  std::string name;
  // Makes the link (or chain of links) at `file` that ends in `target`.
  std::function<void(const fs::path& file, const fs::path& target)> make_link;
};

void PrintTo(const LinkRow& row, std::ostream* out) { *out << row.name; }

class LinkedFile : public LoginAgent, public ::testing::WithParamInterface<LinkRow> {
 protected:
  // Where the user keeps the real file, such as a folder of settings under version control.
  fs::path target_folder = home.path() / "dotfiles/agents";
  // The name differs from the link's, so a file written here under the link's name would show up
  // as a second entry.
  fs::path target = target_folder / "quillomar.plist";

  std::vector<std::string> target_folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target_folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The link stays, and the file it leads to is replaced, keeping its mode.
TEST_P(LinkedFile, IsReplacedAtTheLinksTarget) {
  write_file(target, expected_text("/opt/old", "true"));
  fs::permissions(target, fs::perms(0600), fs::perm_options::replace);
  // The link needs its folder first, since making a symbolic link does not create parents.
  fs::create_directories(folder);
  GetParam().make_link(file, target);
  // Kept as text, so that a link rewritten to reach the same target by another route is noticed
  // too.
  const fs::path link_text = fs::read_symlink(file);

  // A file made anew under this mask would get 0666, so the 0600 expected below can come only from
  // the old target.
  UmaskGuard mask(0);
  set_autostart_enabled(false, fixed_path("/opt/q"));

  ASSERT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), link_text);
  EXPECT_EQ(read_file(target), expected_text("/opt/q", "false"));
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_FALSE(is_autostart_enabled());
  // Both folders are checked, as a temporary file could be left beside the link as well as beside
  // its target.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"io.quillomar.desktop.plist"});
  EXPECT_EQ(target_folder_entries(), std::vector<std::string>{"quillomar.plist"});
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedFile,
    ::testing::Values(
        LinkRow{"Absolute", [](const fs::path& file, const fs::path& target) { fs::create_symlink(target, file); }},
        LinkRow{"Relative",
                [](const fs::path& file, const fs::path& target) {
                  // A relative link is resolved from the folder that holds it, not from the
                  // working folder. Here its text is "../../dotfiles/agents/quillomar.plist".
                  fs::create_symlink(fs::relative(target, file.parent_path()), file);
                }},
        LinkRow{"LinkToALink",
                [](const fs::path& file, const fs::path& target) {
                  // The middle link lies in dotfiles, one level above the target's folder, so it
                  // does not appear in target_folder_entries().
                  const fs::path middle = target.parent_path().parent_path() / "current.plist";
                  fs::create_symlink(target, middle);
                  fs::create_symlink(middle, file);
                }}),
    [](const auto& info) { return info.param.name; });

// A link that leads nowhere is left as it is: nothing is written, and no plain file takes its place.
TEST_F(LoginAgent, DanglingLinkIsLeftAlone) {
  fs::create_directories(folder);
  fs::create_symlink(home.path() / "gone/quillomar.plist", file);
  ::testing::internal::CaptureStderr();
  set_autostart_enabled(false, fixed_path("/opt/q"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_symlink(file));
  // The missing folder of the target must not be created on the way.
  EXPECT_FALSE(fs::exists(home.path() / "gone"));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"io.quillomar.desktop.plist"});
}

TEST_F(LoginAgent, FolderThatCannotBeCreatedDoesNotStopTheWriteAttempt) {
  // A plain file under this name makes it impossible to create the agent's folder or to write in
  // it.
  write_file(home.path() / "Library", "a file where a folder should be");
  int asked = 0;
  ::testing::internal::CaptureStderr();
  set_autostart_enabled(true, [&]() -> std::optional<std::string> {
    ++asked;
    return "/opt/q";
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The path of the executable was asked for once, which shows that the write went on after the
  // folder could not be made.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(read_file(home.path() / "Library"), "a file where a folder should be");
}

TEST_F(LoginAgent, WriteFailureIsSilent) {
  // The entry inside makes it visible if the writer were to clear the folder out of its way.
  fs::create_directories(file / "inside");  // a folder where the file should be
  ::testing::internal::CaptureStderr();
  set_autostart_enabled(false, fixed_path("/opt/q"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  // The failed write must take its own temporary file away again.
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"io.quillomar.desktop.plist"});
}

TEST_F(LoginAgent, TemporaryFileLeftByAnEarlierProcessDoesNotBlockTheWrite) {
  // Process ids are reused, so a leftover can bear the id of this very process. That id belongs to
  // a running process, yet the file must neither stop the write nor remain.
  write_file(folder / (".io.quillomar.desktop.plist.tmp-" + std::to_string(::getpid())), "cut");
  set_autostart_enabled(false, fixed_path("/opt/q"));
  EXPECT_EQ(read_file(file), expected_text("/opt/q", "false"));
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"io.quillomar.desktop.plist"});
}

struct LeftoverRow {
  std::string name;
  // A function, so that ended_process() is called when the test runs and not while the rows are
  // built.
  std::function<std::string()> entry;  // a file in the agent's folder before the write
  bool removed;
};

void PrintTo(const LeftoverRow& row, std::ostream* os) { *os << row.name; }

class Leftovers : public LoginAgent, public ::testing::WithParamInterface<LeftoverRow> {};

// Each write killed before its rename leaves a temporary file; the next write clears those of
// writers that have ended, and nothing else.
TEST_P(Leftovers, NextWriteRemovesOnlyTemporariesOfEndedWriters) {
  fs::create_directories(folder);
  const std::string entry = GetParam().entry();
  write_file(folder / entry, "cut");
  set_autostart_enabled(false, fixed_path("/opt/q"));
  EXPECT_EQ(read_file(file), expected_text("/opt/q", "false"));
  std::vector<std::string> expected{"io.quillomar.desktop.plist"};
  if (!GetParam().removed) expected.push_back(entry);
  std::vector<std::string> found = folder_entries();
  // The directory gives no fixed order, so both lists are sorted before they are compared.
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

const std::string kTemporary = ".io.quillomar.desktop.plist.tmp-";

// A leftover goes only if its name is the full prefix followed by the id of a process that has
// ended. Process 1 runs as long as the system does, so its file stays. "12x" and an empty id are
// no process ids, and the names with another file or without the leading dot do not match the
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Entries, Leftovers,
    ::testing::Values(
        LeftoverRow{"EndedWriter", [] { return kTemporary + std::to_string(ended_process()); }, true},
        LeftoverRow{"RunningWriter", [] { return kTemporary + "1"; }, false},
        LeftoverRow{"OtherFilesTemporary",
                    [] { return ".io.quillomar.other.plist.tmp-" + std::to_string(ended_process()); }, false},
        LeftoverRow{"NotAProcessId", [] { return kTemporary + "12x"; }, false},
        LeftoverRow{"NoProcessId", [] { return kTemporary; }, false},
        LeftoverRow{"WithoutTheDot",
                    [] { return "io.quillomar.desktop.plist.tmp-" + std::to_string(ended_process()); }, false}),
    [](const auto& info) { return info.param.name; });

// Runs in the child process of a death test, because a lowered hard limit cannot be raised again
// by an ordinary process and would hinder the tests that follow.
[[noreturn]] void write_on_a_full_disk() {
  // By default this signal kills a process that exceeds the limit. Ignored, it lets the write fail
  // with an error, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 64;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  set_autostart_enabled(true, fixed_path("/opt/new"));
  // Reached only if the writer came back from the failed write. It ends the child without running
  // exit handlers or static destructors.
  std::_Exit(0);
}

// A full disk in the middle of a write: the file-size limit lets the first 64 bytes through and
// refuses the rest. The old file must stay whole, so the user's "off" survives.
TEST_F(LoginAgent, FailedWriteLeavesTheOldFileWhole) {
  const std::string old = expected_text("/opt/old", "false");
  write_file(file, old);
  // The child works on the same folder, so the parent sees on disk what the failed write left
  // behind.
  EXPECT_EXIT(write_on_a_full_disk(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(file), old);
  EXPECT_FALSE(is_autostart_enabled());
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"io.quillomar.desktop.plist"});
}

// --- Setup step ----------------------------------------------------------------------------

class SetupStepLoginAgent : public LoginAgent {
 protected:
  std::shared_ptr<testing::FakeShell> shell = std::make_shared<testing::FakeShell>();

  // Goes through one start up to the moment the login file has been dealt with. A failed assertion
  // in here leaves only this function, and the calling test goes on to its own checks.
  void run_setup_step() {
    shell->add_window("main");
    testing::LoopbackPort platform;  // refuses at once: the first page choice goes offline
    app::RunSettings settings = app::RunSettings::built_in();
    settings.guard_address = testing::loopback_address(testing::free_loopback_port());
    settings.probe_address = platform.address();
    auto threads = std::make_shared<app::OwnedThreads>(base::steady_clock());
    ASSERT_TRUE(app::setup_step(shell->handle(), settings, connectivity::PageFlags::create(),
                                threads));
    shell->discard_first_page_choice();
    app::settled_step(*threads->login_files);  // as a start runs it, once the first page has loaded
    // The file work is done by login_files, not by this thread, so a test may read the file only
    // once that is idle.
    threads->login_files->wait_idle();
  }
};

TEST_F(SetupStepLoginAgent, FirstStartTurnsLaunchingAtLoginOn) {
  run_setup_step();
  EXPECT_EQ(read_file(file), expected_text(this_executable(), "true"));
}

TEST_F(SetupStepLoginAgent, OffStaysOffAndNamesTheExecutableThatStartedLast) {
  // The old text is off and names another place. The answer must be kept and the program line
  // replaced.
  write_file(file, expected_text("/Applications/Old Place/quillomar-desktop", "false"));
  run_setup_step();
  EXPECT_EQ(read_file(file), expected_text(this_executable(), "false"));
}

TEST_F(SetupStepLoginAgent, HandEditedFileIsRewrittenOn) {
  // The indentation breaks the exact marker, so the file reads as on and is written back that way.
  write_file(file, "<key>RunAtLoad</key>\n    <false/>\n");
  run_setup_step();
  EXPECT_EQ(read_file(file), expected_text(this_executable(), "true"));
}

// A later start from the same place finds the file as it would write it, and leaves it alone:
// no new file is renamed over it.
TEST_F(SetupStepLoginAgent, LaterStartFromTheSamePlaceLeavesTheFileAsItIs) {
  run_setup_step();
  // The word struct is needed here, since the function stat hides the type of the same name.
  struct stat first {};
  ASSERT_EQ(::stat(file.c_str(), &first), 0);
  run_setup_step();
  struct stat second {};
  ASSERT_EQ(::stat(file.c_str(), &second), 0);
  // A replacing file is made while the old one still exists, so it would have another inode
  // number. Equal numbers show that no rename took place, which equal contents alone could not.
  EXPECT_EQ(second.st_ino, first.st_ino);
  EXPECT_EQ(read_file(file), expected_text(this_executable(), "true"));
}

}  // namespace
}  // namespace quillomar::login_agent
