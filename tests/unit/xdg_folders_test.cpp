// SPDX-License-Identifier: MIT
// The one reading of the XDG folders: the base directories and the user folders of
// user-dirs.dirs, and that the download folder files land in is the one pages are told.
#include "base/xdg_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "commands/path_functions.h"
#include "downloads/download_directory.h"
#include "support/scoped_env.h"

namespace quillomar::base::xdg {
namespace {

// One set of environment values and the three base directories it must give. An expected value of
// nothing means the directory is unknown and the caller gets no path.
struct FolderCase {
  const char* name;
  Environment env;
  std::optional<std::string> config, state, runtime;
};

class BaseDirectories : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BaseDirectories, FollowTheBaseDirectoryRules) {
  EXPECT_EQ(config_home(GetParam().env), GetParam().config);
  EXPECT_EQ(state_home(GetParam().env), GetParam().state);
  EXPECT_EQ(runtime_dir(GetParam().env), GetParam().runtime);
}

// A variable counts only when it is absolute. Config and state then fall back to folders under
// home, but the runtime directory has no fallback, so "run" gives nothing. A home of "ann" is
// relative and counts as none, which leaves nothing to fall back on. Trailing slashes are dropped:
// "/c/" gives "/c".
INSTANTIATE_TEST_SUITE_P(
    Table, BaseDirectories,
    ::testing::Values(
        FolderCase{"defaults_under_home", {.home = "/home/ann"}, "/home/ann/.config", "/home/ann/.local/state", {}},
        FolderCase{"home_with_trailing_separator", {.home = "/home/ann/"}, "/home/ann/.config", "/home/ann/.local/state",
                   {}},
        FolderCase{"absolute_values",
                   {.home = "/home/ann", .config_home = "/c/", .state_home = "/s", .runtime_dir = "/run/user/1000"},
                   "/c", "/s", "/run/user/1000"},
        FolderCase{"relative_values_ignored",
                   {.home = "/home/ann", .config_home = "cfg", .state_home = "./st", .runtime_dir = "run"},
                   "/home/ann/.config", "/home/ann/.local/state", {}},
        FolderCase{"no_home", {.home = "ann"}, {}, {}, {}},
        FolderCase{"no_home_but_absolute_values", {.config_home = "/c", .state_home = "/s"}, "/c", "/s", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- user-dirs.dirs: every reader of the download folder gives the same answer ---------------

struct UserDirsCase {
  const char* name;
  // The content of user-dirs.dirs, both written to disk and handed straight to the parser.
  std::string text;
  std::string expected;  // with home /home/ann
};

class UserDirs : public ::testing::TestWithParam<UserDirsCase> {};

// Asks for the download folder in three ways: from the text, from the file on disk, and as the
// path command answers a page. If they differed, a page would be told of a folder its files are
// not in.
TEST_P(UserDirs, GiveOneDownloadFolderToFilesAndPages) {
  testing::TempDir config;
  // The unnamed stream is destroyed at the end of the statement, so the text is flushed and closed
  // before anything reads the file.
  std::ofstream(config.path() / "user-dirs.dirs") << GetParam().text;
  // /home/ann need not exist, as the answers are compared as text. The config folder is real
  // because user-dirs.dirs is read from it.
  const Environment env{.home = "/home/ann", .config_home = config.str()};
  EXPECT_EQ(user_folder(env, GetParam().text, "XDG_DOWNLOAD_DIR", "Downloads"), GetParam().expected);
  // Where the files land.
  EXPECT_EQ(downloads::download_directory(env), GetParam().expected);
  // What pages are told.
  commands::paths::PathEnvironment pages;
  // The path command has its own environment type, filled here from the same values so that both
  // sides start from equal input.
  pages.home = env.home;
  pages.xdg_config_home = env.config_home;
  pages.user_dirs = read_user_dirs(env);
  auto told = commands::paths::base_directory("downloads", pages, "io.quillomar.desktop");
  // Stops here on an error, as there would be no value to compare below.
  ASSERT_TRUE(told.ok());
  EXPECT_EQ(told.value(), GetParam().expected);
}

// A value counts when it is in double quotes and is absolute or starts with $HOME as a whole word;
// "$HOMEx/dl" does not. Anything else falls back to /home/ann/Downloads. Of several usable lines
// the last wins, so a then b gives /home/ann/b. Inside the quotes a backslash is removed before a
// quote, dollar, backtick or backslash. In the translated row the "c" is written \x63, because a
// plain c is a hex digit and would join the escape before it.
INSTANTIATE_TEST_SUITE_P(
    Table, UserDirs,
    ::testing::Values(
        UserDirsCase{"home_relative", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/ann/Downloads"},
        UserDirsCase{"translated", "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"",
                     "/home/ann/T\xc3\xa9l\xc3\xa9\x63hargements"},
        UserDirsCase{"absolute", "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n", "/srv/dl"},
        UserDirsCase{"among_others_and_comments",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                     "  XDG_DOWNLOAD_DIR=\"$HOME/dl\"  \r\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
                     "/home/ann/dl"},
        UserDirsCase{"blanks_around_equals", "XDG_DOWNLOAD_DIR = \"$HOME/dl\"\n", "/home/ann/dl"},
        UserDirsCase{"comment_after_value", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"  # mine\n", "/home/ann/dl"},
        UserDirsCase{"escaped_characters", "XDG_DOWNLOAD_DIR=\"$HOME/a \\\"b\\\" \\$c \\`d\\` \\\\e\"",
                     "/home/ann/a \"b\" $c `d` \\e"},
        // Inside double quotes a backslash before any other character is kept, as the shell does.
        UserDirsCase{"backslash_kept_before_other_characters", "XDG_DOWNLOAD_DIR=\"$HOME/a\\b\"", "/home/ann/a\\b"},
        UserDirsCase{"trailing_separator_dropped", "XDG_DOWNLOAD_DIR=\"$HOME/Down loads/\"", "/home/ann/Down loads"},
        UserDirsCase{"home_itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/ann"},
        UserDirsCase{"last_entry_wins", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"", "/home/ann/b"},
        UserDirsCase{"commented_out", "#XDG_DOWNLOAD_DIR=\"$HOME/dl\"", "/home/ann/Downloads"},
        UserDirsCase{"missing", "XDG_MUSIC_DIR=\"$HOME/Music\"", "/home/ann/Downloads"},
        UserDirsCase{"relative_path", "XDG_DOWNLOAD_DIR=\"Downloads\"", "/home/ann/Downloads"},
        UserDirsCase{"home_prefix_of_a_word", "XDG_DOWNLOAD_DIR=\"$HOMEx/dl\"", "/home/ann/Downloads"},
        UserDirsCase{"unquoted", "XDG_DOWNLOAD_DIR=$HOME/dl", "/home/ann/Downloads"},
        UserDirsCase{"text_after_the_quote", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"x", "/home/ann/Downloads"},
        UserDirsCase{"unterminated_quote", "XDG_DOWNLOAD_DIR=\"$HOME/dl", "/home/ann/Downloads"},
        UserDirsCase{"other_key_with_the_same_start", "XDG_DOWNLOAD_DIR_OLD=\"/old\"", "/home/ann/Downloads"},
        UserDirsCase{"empty_file", "", "/home/ann/Downloads"}),
    [](const auto& info) { return std::string(info.param.name); });

// Puts a different download folder in each candidate file, so the answer shows which one was read.
TEST(UserDirsFile, IsReadFromTheConfigHomeAndARelativeConfigHomeIsIgnored) {
  testing::TempDir home;
  std::filesystem::create_directories(home.path() / ".config");
  std::ofstream(home.path() / ".config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n";
  std::filesystem::create_directories(home.path() / "cfg");
  std::ofstream(home.path() / "cfg/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"/srv/wrong\"\n";
  // The process's working folder is the home, so a relative value would find home/cfg.
  testing::CwdGuard cwd(home.path());
  // /srv/wrong here would mean the relative "cfg" was resolved against the working folder.
  EXPECT_EQ(downloads::download_directory({.home = home.str(), .config_home = "cfg"}), home.str() + "/Incoming");
  // An absolute config home is used even when it does not exist. The answer is then the default
  // folder, not the Incoming of the file under .config.
  EXPECT_EQ(downloads::download_directory({.home = home.str(), .config_home = home.str() + "/none"}),
            home.str() + "/Downloads");
}

}  // namespace
}  // namespace quillomar::base::xdg
