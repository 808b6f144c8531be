// SPDX-License-Identifier: MIT
#include "downloads/unfinished_ledger.h"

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

// Exercises the ledger of unfinished downloads with real files in a temporary folder: one ledger
// is told of starts and ends and saved, then another is opened on the same record path to see what
// it offers. Home derives every path, download value and partial file from that one folder, so the
// ledger and the checks use the same names. The Downloads folder has to be created before the
// first write, since an ofstream makes no missing folders.
struct Home {
  fs::path dir;
  std::string downloads() const { return (dir / "Downloads").string(); }
  std::string record() const { return (dir / "state" / "unfinished-downloads.json").string(); }
  UnfinishedDownload download(const std::string& name, std::int64_t total = -1) const {
    return {downloads(), name, "https://a.example/" + name, total};
  }
  void write(const std::string& file, const std::string& bytes) const {
    std::ofstream(downloads() + "/" + file) << bytes;
  }
};

TEST(UnfinishedLedger, RecordsWhatIsUnfinishedAndHoldsBytesAtTheEnd) {
  testing::TempDir dir;
  const Home run{dir.path()};
  fs::create_directories(run.downloads());
  {
    UnfinishedLedger ledger(run.record());
    EXPECT_TRUE(ledger.take_offers().empty());
    for (const char* name : {"broken.bin", "running.bin", "done.bin", "empty.bin", "removed.bin"}) {
      ledger.started(run.download(name));
    }
    run.write("broken.bin.part", "abc");
    // The engine's file of a running try, not linked yet: its bytes become the kept part.
    run.write("running.bin.part.download", "abcd");
    // A download is found again by its kept part path. The 8 given here comes back in the next
    // ledger's offer, while broken.bin keeps the -1 it was started with.
    ledger.total_known(kept_part_path(run.download("running.bin")), 8);
    ledger.ended(kept_part_path(run.download("done.bin")));
    // This part has bytes on disk but its download was ended, and empty.bin was started but never
    // got bytes. Neither is offered later: a download needs both to be open and to have bytes.
    run.write("removed.bin.part", "x");
    ledger.ended(kept_part_path(run.download("removed.bin")));
    ledger.save_at_end();
  }
  EXPECT_TRUE(fs::exists(run.downloads() + "/running.bin.part"));
  EXPECT_FALSE(fs::exists(run.downloads() + "/running.bin.part.download"));

  UnfinishedLedger next(run.record());
  EXPECT_TRUE(next.holds(kept_part_path(run.download("broken.bin"))));
  EXPECT_EQ(next.take_offers(), (List{run.download("broken.bin"), run.download("running.bin", 8)}));
  // Offers are handed out once per ledger, yet taking them does not settle them, as the save below
  // shows.
  EXPECT_TRUE(next.take_offers().empty());
  // Not answered: still recorded at the next end; answered: gone.
  next.ended(kept_part_path(run.download("running.bin")));
  next.save_at_end();
  EXPECT_EQ(UnfinishedLedger(run.record()).take_offers(), List{run.download("broken.bin")});
}

TEST(UnfinishedLedger, NothingUnfinishedLeavesNoRecord) {
  testing::TempDir dir;
  const Home run{dir.path()};
  fs::create_directories(run.downloads());
  run.write("a.bin.part", "abc");
  {
    UnfinishedLedger ledger(run.record());
    ledger.started(run.download("a.bin"));
    ledger.save_at_end();
  }
  ASSERT_TRUE(fs::exists(run.record()));
  UnfinishedLedger next(run.record());
  // The part file still has its three bytes, so it is this call, not a missing file, that empties
  // the ledger. Saving an empty ledger then removes the old record.
  next.ended(kept_part_path(run.download("a.bin")));
  next.save_at_end();
  EXPECT_FALSE(fs::exists(run.record()));
}

TEST(UnfinishedLedger, WithoutARecordPathItKeepsNone) {
  testing::TempDir dir;
  const Home run{dir.path()};
  fs::create_directories(run.downloads());
  run.write("a.bin.part.download", "abc");
  UnfinishedLedger ledger(std::nullopt);
  ledger.started(run.download("a.bin"));
  ledger.save_at_end();
  // The bytes stay all the same, under the kept part's name.
  EXPECT_TRUE(fs::exists(run.downloads() + "/a.bin.part"));
  EXPECT_TRUE(ledger.take_offers().empty());
}

}  // namespace
}  // namespace quillomar::downloads
