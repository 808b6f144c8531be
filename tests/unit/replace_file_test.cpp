// SPDX-License-Identifier: MIT
#include "base/replace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>

#include "support/scoped_env.h"

namespace quillomar::base {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::UmaskGuard;
using testing::write_file;

// These tests run replace_file against real files in a temporary folder and judge it by what is
// left on disk: text, mode bits, inode, links and the sorted list of names. The fixture supplies
// the folder, the target path and that listing, in which a leftover temporary shows up as an extra
// name. The parameterized suite plants one extra file before the write and checks whether it
// survives. The failed write runs in a child process, and the parent then inspects the folder they
// share.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class ReplaceFile : public ::testing::Test {
 protected:
  // Must stay declared before file, whose initializer calls folder.path(); members are initialized
  // in declaration order.
  TempDir folder;
  fs::path file = folder.path() / "settings.conf";

  // Directory iteration has no fixed order, so the names are sorted before a comparison. Names
  // starting with a dot are listed too, which is how a leftover temporary would be noticed.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ReplaceFile, NewFileGetsTheModeLessTheMaskAndNoTemporaryStays) {
  UmaskGuard mask(027);
  EXPECT_TRUE(replace_file(file.string(), "one\n"));
  EXPECT_EQ(read_file(file), "one\n");
  // 0666 with the bits of 027 cleared is 0640.
  EXPECT_EQ(mode_of(file), mode_t(0640));
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.conf"});
}

TEST_F(ReplaceFile, ExistingFileKeepsItsModeAndGetsTheNewText) {
  write_file(file, "old");
  fs::permissions(file, fs::perms(0600), fs::perm_options::replace);
  // With an empty mask nothing is stripped from a newly created file, so 0600 can only come from
  // the file being replaced.
  UmaskGuard mask(0);
  EXPECT_TRUE(replace_file(file.string(), "new"));
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(mode_of(file), mode_t(0600));
}

// A file that already holds the text is not touched: a read-only file in a read-only place
// still answers true, and its inode is the same.
TEST_F(ReplaceFile, SameTextIsNotWrittenAgain) {
  write_file(file, "same");
  struct stat before {};
  ::stat(file.c_str(), &before);
  EXPECT_TRUE(replace_file(file.string(), "same"));
  struct stat after {};
  ::stat(file.c_str(), &after);
  // Renaming a new file over the old one would give the name another inode, so equal numbers show
  // that no such replacement happened.
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(ReplaceFile, LinkStaysAndItsTargetIsReplaced) {
  const fs::path target = folder.path() / "real.conf";
  write_file(target, "old");
  // The link text is relative, so it resolves against the link's own folder and not the working
  // directory.
  fs::create_symlink("real.conf", file);
  EXPECT_TRUE(replace_file(file.string(), "new"));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), fs::path("real.conf"));
  EXPECT_EQ(read_file(target), "new");
}

TEST_F(ReplaceFile, LinkLeadingNowhereIsLeftAloneAndNothingIsWritten) {
  fs::create_symlink("missing.conf", file);
  EXPECT_FALSE(replace_file(file.string(), "new"));
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_FALSE(fs::exists(folder.path() / "missing.conf"));
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.conf"});
}

TEST_F(ReplaceFile, MissingFolderIsAFailure) {
  EXPECT_FALSE(replace_file((folder.path() / "absent" / "settings.conf").string(), "text"));
}

// The id of a process that has ended (and was reaped).
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

struct LeftoverRow {
  std::string name;
  // A function rather than a string, so that the fork behind ended_process() happens inside the
  // running test and not while the table is built.
  std::function<std::string()> entry;  // a file in the folder before the write
  bool removed;
};

void PrintTo(const LeftoverRow& row, std::ostream* os) { *os << row.name; }

class ReplaceFileLeftovers : public ReplaceFile, public ::testing::WithParamInterface<LeftoverRow> {};

// Temporaries of this file whose writer has ended are cleared; anything else stays.
TEST_P(ReplaceFileLeftovers, OnlyTemporariesOfEndedWritersAreRemoved) {
  const std::string entry = GetParam().entry();
  write_file(folder.path() / entry, "cut");
  EXPECT_TRUE(replace_file(file.string(), "text"));
  std::vector<std::string> expected{"settings.conf"};
  if (!GetParam().removed) expected.push_back(entry);
  // The leftover is pushed last but sorts first, since '.' comes before 's'; entries() is sorted
  // the same way.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
}

const std::string kTemporary = ".settings.conf.tmp-";

// Id 1 is the init process, which is always running, so its temporary stays. The test's own id
// counts as a leftover although the process is alive. The last two rows stay for their names: one
// belongs to another file even though its writer has ended, and "12x" is not wholly a number.
INSTANTIATE_TEST_SUITE_P(
    Entries, ReplaceFileLeftovers,
    ::testing::Values(
        LeftoverRow{"EndedWriter", [] { return kTemporary + std::to_string(ended_process()); }, true},
        LeftoverRow{"ThisProcess", [] { return kTemporary + std::to_string(::getpid()); }, true},
        LeftoverRow{"RunningWriter", [] { return kTemporary + "1"; }, false},
        LeftoverRow{"OtherFilesTemporary", [] { return ".other.conf.tmp-" + std::to_string(ended_process()); }, false},
        LeftoverRow{"NotAProcessId", [] { return kTemporary + "12x"; }, false}),
    [](const auto& info) { return info.param.name; });

[[noreturn]] void replace_on_a_full_disk(const std::string& path) {
  // By default SIGXFSZ kills the process; ignored, it lets the write over the limit fail with an
  // error that replace_file can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 16;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  // The status is inverted: 0 means replace_file answered false, as the test wants. 4096 bytes
  // cannot fit under the limit of 16.
  std::_Exit(replace_file(path, std::string(4096, 'n')) ? 1 : 0);
}

// A full disk mid-write (the file-size limit passes 16 bytes): the answer is false, the old file
// is whole and no temporary stays.
TEST_F(ReplaceFile, FailedWriteAnswersFalseAndLeavesTheOldFileWhole) {
  write_file(file, "old text");
  // EXPECT_EXIT runs the statement in a child process, so the lowered limit and the ignored signal
  // never reach the other tests.
  EXPECT_EXIT(replace_on_a_full_disk(file.string()), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(file), "old text");
  EXPECT_EQ(entries(), std::vector<std::string>{"settings.conf"});
}

}  // namespace
}  // namespace quillomar::base
