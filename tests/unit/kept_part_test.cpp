// SPDX-License-Identifier: MIT
#include "downloads/kept_part.h"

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

// The download directory of one download, "f.part", as the writers of its tries change it.
struct Folder {
  // Declared before part, whose initializer reads dir: members are initialized in the order of
  // their declaration.
  fs::path dir;
  KeptPart part{(dir / "f.part").string()};
  fs::path try_file() const { return dir / "f.part.download"; }
  // The engine appends to the file it has open.
  void engine_writes(const std::string& bytes) const { std::ofstream(try_file(), std::ios::app) << bytes; }
  // A try from the first byte opens its file anew and empties it.
  void new_try_writes(const std::string& bytes) const { std::ofstream(try_file(), std::ios::trunc) << bytes; }
  // Takes away one name only. If f.part is a second name of the same file, the bytes stay
  // reachable there. Removing a name that does not exist is no error.
  void engine_deletes() const { fs::remove(try_file()); }
  // A rename onto another name of the same file changes nothing, as rename(2) says.
  void engine_completes() const { fs::rename(try_file(), dir / "f.part"); }
  // Stands for a part that was there before the tries: a file of its own, sharing nothing with the
  // try file.
  void own_part(const std::string& bytes) const { std::ofstream(dir / "f.part") << bytes; }
  // Reads back the whole directory, so a leftover or missing file fails a case just as wrong bytes
  // do. The map sorts by name, which makes the directory's own order irrelevant.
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
  std::function<void(Folder&)> steps;
  Files expected;
};

const Case kCases[] = {
    {"EngineDeletesItsFileBeforeTheBreakIsTold",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       // These bytes come after the last keep() before the engine deletes its file, yet f.part
       // must end as "abcdef". A copy made by that keep() would hold only "abc", so f.part has to
       // be a second name of the engine's file.
       f.engine_writes("def");
       f.engine_deletes();
       EXPECT_TRUE(f.part.keep());
       EXPECT_EQ(f.part.kept_bytes(), 6);
     },
     {{"f.part", "abcdef"}}},
    {"EngineKeepsItsFileForAResume",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       EXPECT_TRUE(f.part.keep());
     },
     {{"f.part", "abc"}, {"f.part.download", "abc"}}},
    {"BrokenBeforeAnyByteWasSeen",
     [](Folder& f) {
       f.engine_writes("abc");
       EXPECT_TRUE(f.part.keep());
     },
     {{"f.part", "abc"}, {"f.part.download", "abc"}}},
    {"BrokenBeforeAnyByte",
     [](Folder& f) {
       // With no try file and no earlier part there is nothing to keep, and no empty f.part may
       // appear.
       EXPECT_FALSE(f.part.keep());
       EXPECT_EQ(f.part.kept_bytes(), 0);
     },
     {}},
    {"ResumedAndCompleted",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       f.part.keep();
       f.engine_writes("def");
       f.part.keep();
       // Both names lead to one file here, so this rename leaves f.part.download standing.
       // complete() has to remove it, as only f.part is expected.
       f.engine_completes();
       f.part.complete();
     },
     {{"f.part", "abcdef"}}},
    {"ResumedFromTheStartAfterTheEngineDeletedItsFile",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       f.engine_deletes();
       f.part.keep();
       // A new file with 2 bytes against the 3 already kept: f.part stays with the larger one.
       f.engine_writes("ab");
       f.part.keep();
     },
     {{"f.part", "abc"}, {"f.part.download", "ab"}}},
    {"ATryFromTheStartTakesOverOnceItHasMore",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       f.engine_deletes();
       // Four bytes beat the three kept, so the next keep() moves f.part to this file, and the
       // bytes survive the second deletion.
       f.engine_writes("abcd");
       f.part.keep();
       f.engine_deletes();
       f.part.keep();
     },
     {{"f.part", "abcd"}}},
    {"RetryBrokeOffWithFewerBytes",
     [](Folder& f) {
       f.own_part("abcdef");
       f.engine_writes("ab");
       f.part.keep();
       f.engine_deletes();
       EXPECT_TRUE(f.part.keep());
     },
     {{"f.part", "abcdef"}}},
    {"RetryBrokeOffWithMoreBytes",
     [](Folder& f) {
       f.own_part("ab");
       f.engine_writes("abcdef");
       f.part.keep();
       f.engine_deletes();
       EXPECT_TRUE(f.part.keep());
     },
     {{"f.part", "abcdef"}}},
    {"EngineStartsAFileOfItsOwnAgain",
     [](Folder& f) {
       f.engine_writes("old");
       f.part.keep();
       f.engine_deletes();
       f.engine_writes("n");
       f.part.keep();
     },
     {{"f.part", "old"}, {"f.part.download", "n"}}},
    {"AskedAgainTheNewTryLeavesTheEarlierPartAlone",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       // Cuts the tie between the two names. Without it the next try, which empties the file it
       // opens, would cut the kept "abc" down to "a" as well.
       f.part.release_try_file();
       f.new_try_writes("a");
       f.part.keep();
     },
     {{"f.part", "abc"}, {"f.part.download", "a"}}},
    {"AskedAgainTheNewTryBreaksWithFewerBytes",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       f.part.release_try_file();
       f.new_try_writes("a");
       f.part.keep();
       f.engine_deletes();
       EXPECT_TRUE(f.part.keep());
     },
     {{"f.part", "abc"}}},
    {"AskedAgainTheNewTryCompletes",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       f.part.release_try_file();
       f.new_try_writes("abcd");
       f.part.keep();
       f.engine_writes("ef");
       f.part.keep();
       f.engine_completes();
       f.part.complete();
     },
     {{"f.part", "abcdef"}}},
    {"QuitWhileBytesComeIn",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       f.engine_writes("def");
       EXPECT_TRUE(f.part.keep());
       f.engine_deletes();
       f.part.release_try_file();
     },
     {{"f.part", "abcdef"}}},
    {"QuitAndTheEngineKeepsItsFile",
     [](Folder& f) {
       f.engine_writes("abc");
       f.part.keep();
       // The engine's file is still there, and this call removes its name; the bytes live on under
       // f.part.
       f.part.release_try_file();
     },
     {{"f.part", "abc"}}},
    {"QuitWhileARetryHasFewerBytes",
     [](Folder& f) {
       f.own_part("abcdef");
       f.engine_writes("ab");
       f.part.keep();
       // The try's 2 bytes are fewer than the 6 in f.part, so they are dropped with the try file.
       f.part.release_try_file();
     },
     {{"f.part", "abcdef"}}},
    {"CompletedAfterAnEarlierPartOfItsOwn",
     [](Folder& f) {
       f.own_part("ab");
       f.engine_writes("abcdef");
       f.part.keep();
       f.engine_completes();
       f.part.complete();
     },
     {{"f.part", "abcdef"}}},
    {"RemovedByTheUser",
     [](Folder& f) {
       f.own_part("abc");
       f.engine_writes("ab");
       // No keep() ran, so the two names are separate files here, and both must go.
       f.part.remove();
     },
     {}},
};

class KeptPartCase : public ::testing::TestWithParam<Case> {};

TEST_P(KeptPartCase, KeepsTheLargerPart) {
  testing::TempDir dir;
  Folder folder{dir.path()};
  GetParam().steps(folder);
  EXPECT_EQ(folder.files(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, KeptPartCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::downloads
