// SPDX-License-Identifier: MIT
#include "downloads/download_directory.h"

#include <gtest/gtest.h>

#include <fstream>

#include "downloads/download_files.h"
#include "support/scoped_env.h"

namespace quillomar::downloads {
namespace {

// Tests the file side of downloads in a temporary directory: picking a free name, moving a
// finished file into place and making directories. This helper creates missing parent directories
// and replaces existing content. The temporary stream closes at the end of its statement, so the
// text is in the file before the next call looks at it.
void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(DownloadFiles, PickedNamesAvoidFilesPartialFilesAndRunningDownloads) {
  testing::TempDir dir;
  // Stands for a running download that holds its name without a file on disk.
  const auto reserved = [](const std::string& name) { return name == "report (2).pdf"; };
  EXPECT_EQ(pick_download_name(dir.str(), "report.pdf", reserved), "report.pdf");
  write(dir.path() / "report.pdf", "1");
  write(dir.path() / "report (1).pdf.part", "half");
  write(dir.path() / "report (3).pdf.part.download", "the engine's half");
  write(dir.path() / "report (4).pdf.part.kept", "a second link to the engine's half");
  // Each number is blocked in another way: the plain name by a file, 1 by a ".part", 2 by the
  // reservation, 3 by a ".part.download" and 4 by a ".part.kept", so 5 is the first one free.
  EXPECT_EQ(pick_download_name(dir.str(), "report.pdf", reserved), "report (5).pdf");
  // A dangling symbolic link takes its name too: writing through it would create its target.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "notes.txt");
  // A check that follows links would report the name as free, because the target does not exist.
  EXPECT_EQ(pick_download_name(dir.str(), "notes.txt", [](const std::string&) { return false; }), "notes (1).txt");
}

TEST(DownloadFiles, MoveIntoPlaceNeverReplacesAFile) {
  testing::TempDir dir;
  write(dir.path() / "a.txt.part", "new");
  // With the name free, the file keeps it, the full new path is returned and the partial file is
  // gone.
  auto moved = move_into_place((dir.path() / "a.txt.part").string(), dir.str(), "a.txt");
  ASSERT_TRUE(moved) << moved.error().description;
  EXPECT_EQ(moved.value(), dir.str() + "/a.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.txt.part"));

  // Something took the name while the download ran: the file gets the next free number.
  write(dir.path() / "a (1).txt", "other");
  write(dir.path() / "a.txt.part", "newer");
  moved = move_into_place((dir.path() / "a.txt.part").string(), dir.str(), "a.txt");
  ASSERT_TRUE(moved) << moved.error().description;
  // "a.txt" is left from the first move and "a (1).txt" was just written, so the number is 2.
  EXPECT_EQ(moved.value(), dir.str() + "/a (2).txt");
  // The contents are read back because a replaced file would still exist under its name.
  std::ifstream first(dir.path() / "a.txt"), second(dir.path() / "a (1).txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "new");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "other");

  // A source that does not exist gives an error.
  EXPECT_FALSE(move_into_place((dir.path() / "gone.part").string(), dir.str(), "gone"));
}

TEST(DownloadFiles, MakeDirectoriesCreatesParents) {
  testing::TempDir dir;
  EXPECT_TRUE(make_directories(dir.str() + "/x/y/z"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "x/y/z"));
  write(dir.path() / "file", "");
  // A regular file stands where a parent directory is needed, so creation fails.
  EXPECT_FALSE(make_directories(dir.str() + "/file/sub"));
}

}  // namespace
}  // namespace quillomar::downloads
