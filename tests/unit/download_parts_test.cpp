// SPDX-License-Identifier: MIT
#include "downloads/download_parts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "support/scoped_env.h"

namespace quillomar::downloads {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// The download directory of one download, "f.part", as the engine and the manager change it.
struct Folder {
  // The directory belongs to the TempDir in the test body; Folder only refers to it.
  fs::path dir;
  // The path handed to the functions under test, which derive the ".download" and ".kept" names
  // from it.
  std::string partial() const { return (dir / "f.part").string(); }
  fs::path engine() const { return dir / "f.part.download"; }
  // The engine appends to the file it has open.
  void engine_writes(const std::string& bytes) const { std::ofstream(engine(), std::ios::app) << bytes; }
  // Removes one name only; the bytes survive if another hard link to the file exists.
  void engine_deletes() const { fs::remove(engine()); }
  // rename replaces an f.part that is already there, unless both names are links to the same file:
  // then POSIX has it do nothing, and both stay.
  void engine_completes() const { fs::rename(engine(), partial()); }
  // A map sorts by name, so the order in which the directory is read does not matter.
  Files files() const {
    Files found;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path());
      found[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return found;
  }
};

struct Case {
  const char* name;
  std::function<void(const Folder&)> steps;
  // The complete content of the folder afterwards, so a leftover file fails the case as much as a
  // missing one.
  Files expected;
};

// The steps play two sides: the engine writes, deletes or renames f.part.download, while the
// functions under test keep a second link, f.part.kept, and turn it into f.part when a download
// breaks off. With no byte received there is nothing to keep, and keep_broken_part returns false.
const Case kCases[] = {
    {"EngineDeletesItsFileBeforeTheBreakIsTold",
     [](const Folder& f) {
       f.engine_writes("abc");
       link_received_part(f.partial());
       // Written after the link was made, yet "def" ends up in f.part: both names lead to one
       // file, where a copy would have stopped at "abc".
       f.engine_writes("def");
       f.engine_deletes();
       EXPECT_TRUE(keep_broken_part(f.partial()));
     },
     {{"f.part", "abcdef"}}},
    {"EngineKeepsItsFileForAResume",
     [](const Folder& f) {
       f.engine_writes("abc");
       link_received_part(f.partial());
       // The engine's file stays for a resume, and f.part.kept is used up.
       EXPECT_TRUE(keep_broken_part(f.partial()));
     },
     {{"f.part", "abc"}, {"f.part.download", "abc"}}},
    {"BrokenBeforeTheSecondLinkWasMade",
     [](const Folder& f) {
       f.engine_writes("abc");
       // Without a second link, the bytes come from the engine's own file.
       EXPECT_TRUE(keep_broken_part(f.partial()));
     },
     {{"f.part", "abc"}, {"f.part.download", "abc"}}},
    {"BrokenBeforeAnyByte", [](const Folder& f) { EXPECT_FALSE(keep_broken_part(f.partial())); }, {}},
    {"ResumedAndCompleted",
     [](const Folder& f) {
       f.engine_writes("abc");
       link_received_part(f.partial());
       keep_broken_part(f.partial());
       // Has to come before the engine goes on. If f.part were still a link to the engine's file,
       // the final rename would do nothing and f.part.download would remain.
       return_part_to_engine(f.partial());
       f.engine_writes("def");
       link_received_part(f.partial());
       f.engine_completes();
       // The link made after resuming is still there once the engine has renamed its file, so it
       // is removed separately.
       drop_second_link(f.partial());
     },
     {{"f.part", "abcdef"}}},
    {"ResumedAfterTheEngineDeletedItsFile",
     [](const Folder& f) {
       f.engine_writes("abc");
       link_received_part(f.partial());
       f.engine_deletes();
       keep_broken_part(f.partial());
       // The engine has no file to take back, and the bytes in f.part must survive the call.
       return_part_to_engine(f.partial());
     },
     {{"f.part", "abc"}}},
    {"RetryBrokeOffWithFewerBytes",
     [](const Folder& f) {
       // f.part holds 6 bytes from an earlier try and the retry brought 2, so the longer one
       // stays. The result is still true, as there is a part to keep.
       std::ofstream(f.partial()) << "abcdef";
       f.engine_writes("ab");
       link_received_part(f.partial());
       f.engine_deletes();
       EXPECT_TRUE(keep_broken_part(f.partial()));
     },
     {{"f.part", "abcdef"}}},
    {"RetryBrokeOffWithMoreBytes",
     [](const Folder& f) {
       std::ofstream(f.partial()) << "ab";
       f.engine_writes("abcdef");
       link_received_part(f.partial());
       f.engine_deletes();
       // Now the retry has 6 bytes against 2, so it replaces f.part.
       EXPECT_TRUE(keep_broken_part(f.partial()));
     },
     {{"f.part", "abcdef"}}},
    {"EngineStartsAFileOfItsOwnAgain",
     [](const Folder& f) {
       f.engine_writes("old");
       link_received_part(f.partial());
       f.engine_deletes();
       f.engine_writes("n");
       // The engine's new file is not the one f.part.kept leads to, which still holds "old";
       // linking again has to replace that stale link.
       link_received_part(f.partial());
     },
     {{"f.part.download", "n"}, {"f.part.kept", "n"}}},
    {"AskedAgainFromTheStart",
     [](const Folder& f) {
       f.engine_writes("old");
       f.engine_deletes();
       std::ofstream(f.partial()) << "old";
       // f.part moves to f.part.kept, which clears the name while its bytes stay on disk.
       set_part_aside(f.partial());
     },
     {{"f.part.kept", "old"}}},
    {"Cancelled",
     [](const Folder& f) {
       f.engine_writes("abc");
       link_received_part(f.partial());
       // Cancelling removes both the engine's file and the second link.
       remove_parts(f.partial());
     },
     {}},
};

class DownloadParts : public ::testing::TestWithParam<Case> {};

TEST_P(DownloadParts, KeepTheBytesReceived) {
  testing::TempDir dir;
  const Folder folder{dir.path()};
  GetParam().steps(folder);
  // Compared once all the steps are done, so the states in between are checked only by the
  // expectations inside the steps.
  EXPECT_EQ(folder.files(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, DownloadParts, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::downloads
