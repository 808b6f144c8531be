// SPDX-License-Identifier: MIT
#include "downloads/download_directory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "downloads/download_files.h"
#include "support/scoped_env.h"

namespace quillomar::downloads {
namespace {

struct UserDirsCase {
  const char* name;
  const char* text;
  std::optional<std::string> dir;
};

class UserDirs : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(UserDirs, ReadsTheDownloadEntry) {
  EXPECT_EQ(user_dirs_download_dir(GetParam().text, "/home/ann"), GetParam().dir);
}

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
        UserDirsCase{"escaped_characters", "XDG_DOWNLOAD_DIR=\"$HOME/a \\\"b\\\" \\$c\"", "/home/ann/a \"b\" $c"},
        UserDirsCase{"home_itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/ann"},
        UserDirsCase{"last_entry_wins", "XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"", "/home/ann/b"},
        UserDirsCase{"commented_out", "#XDG_DOWNLOAD_DIR=\"$HOME/dl\"", std::nullopt},
        UserDirsCase{"missing", "XDG_MUSIC_DIR=\"$HOME/Music\"", std::nullopt},
        UserDirsCase{"relative_path", "XDG_DOWNLOAD_DIR=\"Downloads\"", std::nullopt},
        UserDirsCase{"home_prefix_of_a_word", "XDG_DOWNLOAD_DIR=\"$HOMEx/dl\"", std::nullopt},
        UserDirsCase{"unquoted", "XDG_DOWNLOAD_DIR=$HOME/dl", std::nullopt},
        UserDirsCase{"unterminated_quote", "XDG_DOWNLOAD_DIR=\"$HOME/dl", std::nullopt},
        UserDirsCase{"empty_file", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(DownloadDirectory, UserDirsFileUnderTheConfigHomeElseDownloadsInHome) {
  testing::TempDir home;
  EXPECT_EQ(download_directory(home.str(), ""), home.str() + "/Downloads");
  write(home.path() / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
  EXPECT_EQ(download_directory(home.str(), ""), home.str() + "/Incoming");
  // XDG_CONFIG_HOME, when set, is where the file is looked for.
  write(home.path() / "cfg/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"/srv/dl\"\n");
  EXPECT_EQ(download_directory(home.str(), home.str() + "/cfg"), "/srv/dl");
  EXPECT_EQ(download_directory(home.str(), home.str() + "/nothing-here"), home.str() + "/Downloads");
}

TEST(DownloadFiles, PickedNamesAvoidFilesPartialFilesAndRunningDownloads) {
  testing::TempDir dir;
  const auto reserved = [](const std::string& name) { return name == "report (2).pdf"; };
  EXPECT_EQ(pick_download_name(dir.str(), "report.pdf", reserved), "report.pdf");
  write(dir.path() / "report.pdf", "1");
  write(dir.path() / "report (1).pdf.part", "half");
  write(dir.path() / "report (3).pdf.part.download", "the engine's half");
  EXPECT_EQ(pick_download_name(dir.str(), "report.pdf", reserved), "report (4).pdf");
  // A dangling symbolic link takes its name too: writing through it would create its target.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "notes.txt");
  EXPECT_EQ(pick_download_name(dir.str(), "notes.txt", [](const std::string&) { return false; }), "notes (1).txt");
}

TEST(DownloadFiles, MoveIntoPlaceNeverReplacesAFile) {
  testing::TempDir dir;
  write(dir.path() / "a.txt.part", "new");
  auto moved = move_into_place((dir.path() / "a.txt.part").string(), dir.str(), "a.txt");
  ASSERT_TRUE(moved) << moved.error().description;
  EXPECT_EQ(moved.value(), dir.str() + "/a.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.txt.part"));

  // Something took the name while the download ran: the file gets the next free number.
  write(dir.path() / "a (1).txt", "other");
  write(dir.path() / "a.txt.part", "newer");
  moved = move_into_place((dir.path() / "a.txt.part").string(), dir.str(), "a.txt");
  ASSERT_TRUE(moved) << moved.error().description;
  EXPECT_EQ(moved.value(), dir.str() + "/a (2).txt");
  std::ifstream first(dir.path() / "a.txt"), second(dir.path() / "a (1).txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "new");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "other");

  EXPECT_FALSE(move_into_place((dir.path() / "gone.part").string(), dir.str(), "gone"));
}

TEST(DownloadFiles, MakeDirectoriesCreatesParents) {
  testing::TempDir dir;
  EXPECT_TRUE(make_directories(dir.str() + "/x/y/z"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "x/y/z"));
  write(dir.path() / "file", "");
  EXPECT_FALSE(make_directories(dir.str() + "/file/sub"));
}

}  // namespace
}  // namespace quillomar::downloads
