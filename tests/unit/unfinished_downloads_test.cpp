// SPDX-License-Identifier: MIT
#include "downloads/unfinished_downloads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scoped_env.h"

namespace quillomar::downloads {
namespace {

namespace fs = std::filesystem;
using List = std::vector<UnfinishedDownload>;

// Checks the record of unfinished downloads: its text form, the file it is kept in and the
// addresses it accepts. The text tests write a list and read it back, or feed hand-made JSON to
// the reader, which drops bad entries and keeps good ones. The file tests use a temporary folder
// and show that loading also compares each entry with the partial file on disk. The remaining
// tests cover the address rules applied when recording and when continuing, and where the record
// lives.
TEST(UnfinishedRecord, ReadsBackWhatItWrote) {
  // Picks values that are easy to damage on the way: quotes and an ampersand, a space in the
  // folder, a letter outside ASCII, an empty address and a total of -1, which stands for an
  // unknown size.
  const List downloads{
      {"/home/u/Downloads", "report (1).pdf", "https://app.quillomar.ai/f?id=1&x=\"y\"", 400000},
      {"/home/u/Incoming files", "Q&A \u00e9.txt", "", -1}};
  EXPECT_EQ(read_unfinished_record(unfinished_record_text(downloads)), downloads);
}

struct Record {
  const char* name;
  const char* text;
  List expected;
};

const UnfinishedDownload kReport{"/d", "r.pdf", "https://a.example/r", 10};

// A bad directory, name or address drops its own entry, while a bad total only becomes -1. An
// empty address is kept although a missing one is not. Two entries with the same directory and
// name are one part, and the first wins: totals 10 and 20 leave 10.
const Record kRecords[] = {
    {"Empty", "", {}},
    {"NotJson", "[{", {}},
    {"NotAnArray", R"({"directory":"/d","name":"r.pdf","url":"https://a.example/r","total":10})", {}},
    {"OneEntry", R"([{"directory":"/d","name":"r.pdf","url":"https://a.example/r","total":10}])", {kReport}},
    {"NoTotal",
     R"([{"directory":"/d","name":"r.pdf","url":"https://a.example/r","total":null}])",
     {{"/d", "r.pdf", "https://a.example/r", -1}}},
    {"AFractionalTotal",
     R"([{"directory":"/d","name":"r.pdf","url":"https://a.example/r","total":1.5}])",
     {{"/d", "r.pdf", "https://a.example/r", -1}}},
    {"ARelativeDirectory", R"([{"directory":"d","name":"r.pdf","url":"https://a.example/r"}])", {}},
    {"ANameWithAParentPart", R"([{"directory":"/d","name":"../r.pdf","url":"https://a.example/r"}])", {}},
    {"ANameWithASlash", R"([{"directory":"/d","name":"x/r.pdf","url":"https://a.example/r"}])", {}},
    {"AHiddenName", R"([{"directory":"/d","name":".bashrc","url":"https://a.example/r"}])", {}},
    {"AMissingUrl", R"([{"directory":"/d","name":"r.pdf"}])", {}},
    {"NoAddressToContinueFrom", R"([{"directory":"/d","name":"r.pdf","url":""}])", {{"/d", "r.pdf", "", -1}}},
    {"AFileAddress", R"([{"directory":"/d","name":"r.pdf","url":"file:///etc/passwd"}])", {}},
    {"AJavaScriptAddress", R"([{"directory":"/d","name":"r.pdf","url":"javascript:void0"}])", {}},
    {"ANumberForAName", R"([{"directory":"/d","name":5,"url":"https://a.example/r"}])", {}},
    {"TheSamePartTwice",
     R"([{"directory":"/d","name":"r.pdf","url":"https://a.example/r","total":10},
         {"directory":"/d","name":"r.pdf","url":"https://b.example/r","total":20}])",
     {kReport}},
    {"ABadEntryAmongGoodOnes",
     R"([{"directory":"d","name":"r.pdf","url":"https://a.example/r"},
         {"directory":"/d","name":"r.pdf","url":"https://a.example/r","total":10}])",
     {kReport}},
};

class UnfinishedRecordText : public ::testing::TestWithParam<Record> {};

TEST_P(UnfinishedRecordText, KeepsOnlyWellFormedEntries) {
  EXPECT_EQ(read_unfinished_record(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Records, UnfinishedRecordText, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnfinishedRecord, ReadsAtMostItsLimitOfEntries) {
  List many;
  // Five more than the limit, each with its own name so that none is dropped as a duplicate. The
  // first ones are kept, so the last name read is the limit minus one.
  for (std::size_t i = 0; i < kMaxUnfinishedDownloads + 5; ++i) {
    many.push_back({"/d", "f" + std::to_string(i), "https://a.example/" + std::to_string(i), -1});
  }
  const List read = read_unfinished_record(unfinished_record_text(many));
  ASSERT_EQ(read.size(), kMaxUnfinishedDownloads);
  EXPECT_EQ(read.back().name, "f" + std::to_string(kMaxUnfinishedDownloads - 1));
}

TEST(UnfinishedRecordFile, OffersOnlyPartsStillThereAndGoesWhenEmpty) {
  testing::TempDir dir;
  const std::string downloads = (dir.path() / "Downloads").string();
  fs::create_directories(downloads);
  // A download's partial file is its name plus ".part" in its directory. The unnamed stream closes
  // at the end of the statement, so the file is complete before the record is loaded.
  std::ofstream(downloads + "/kept.bin.part") << "abc";
  // Has the right name but is a folder, so a check for mere existence would wrongly offer it.
  fs::create_directory(downloads + "/folder.bin.part");
  const List list{{downloads, "kept.bin", "https://a.example/k", 6},
                  {downloads, "gone.bin", "https://a.example/g", 6},
                  {downloads, "folder.bin", "https://a.example/f", 6}};
  // Neither of the two folders exists yet, so saving has to create them.
  const std::string record =
      (dir.path() / "state" / "io.quillomar.desktop" / "unfinished-downloads.json").string();
  ASSERT_TRUE(save_unfinished_downloads(record, list));
  EXPECT_EQ(load_unfinished_downloads(record), List{list[0]});
  // Saving an empty list removes the file instead of leaving an empty array, and loading a missing
  // record gives an empty list.
  ASSERT_TRUE(save_unfinished_downloads(record, {}));
  EXPECT_FALSE(fs::exists(record));
  EXPECT_TRUE(load_unfinished_downloads(record).empty());
}

TEST(UnfinishedRecordFile, ALargeRecordIsNotRead) {
  testing::TempDir dir;
  const std::string record = (dir.path() / "unfinished-downloads.json").string();
  // The part exists, so a missing partial file cannot be the reason for the empty result below.
  std::ofstream(dir.path() / "x.part") << "abc";
  std::string text =
      R"([{"directory":")" + dir.path().string() + R"(","name":"x","url":"https://a.example/"}])";
  // JSON allows trailing spaces, so the record stays valid and is merely longer than the limit.
  text += std::string(kMaxUnfinishedRecordBytes, ' ');
  std::ofstream(record) << text;
  EXPECT_TRUE(load_unfinished_downloads(record).empty());
}

TEST(UnfinishedRecord, KeepsOnlyWebAddressesOfABoundedLength) {
  EXPECT_EQ(recorded_address("https://a.example/f?x=1"), "https://a.example/f?x=1");
  EXPECT_EQ(recorded_address("http://a.example/f"), "http://a.example/f");
  // The prefix is 18 bytes long, so the whole address has exactly the greatest length allowed. One
  // more byte gives an empty string, not a shortened address.
  const std::string longest = "https://a.example/" + std::string(kMaxRecordedAddressBytes - 18, 'x');
  EXPECT_EQ(recorded_address(longest), longest);
  EXPECT_EQ(recorded_address(longest + "x"), "");
  for (const char* url :
       {"blob:https://a.example/5", "data:application/octet-stream;base64,AAAA", "file:///f", ""}) {
    EXPECT_EQ(recorded_address(url), "") << url;
  }
}

TEST(UnfinishedRecord, ContinuesOnlyWebAddresses) {
  for (const char* url : {"https://a.example/f", "http://a.example/f"})
    EXPECT_TRUE(may_continue({"/d", "f", url}));
  // The scheme at the very start decides: the blob address contains an https one and is still
  // refused.
  for (const char* url :
       {"blob:https://a.example/5", "data:,x", "file:///etc/passwd", "ftp://a.example/f", ""}) {
    EXPECT_FALSE(may_continue({"/d", "f", url})) << url;
  }
}

TEST(UnfinishedRecord, LivesInTheStateFolder) {
  base::xdg::Environment env;
  env.home = "/home/u";
  EXPECT_EQ(unfinished_record_path(env),
            "/home/u/.local/state/io.quillomar.desktop/unfinished-downloads.json");
  // The state folder set in the environment wins over the one derived from home, which is still
  // set here. With neither, there is no path at all.
  env.state_home = "/s";
  EXPECT_EQ(unfinished_record_path(env), "/s/io.quillomar.desktop/unfinished-downloads.json");
  EXPECT_EQ(unfinished_record_path({}), std::nullopt);
}

}  // namespace
}  // namespace quillomar::downloads
