// SPDX-License-Identifier: MIT
#include "downloads/unfinished_ledger.h"

#include <utility>

#include "downloads/kept_part.h"

namespace quillomar::downloads {

// Tracks unfinished downloads in a map keyed by kept part path, from one run's record to the next.
// Loaded downloads go into both offers_ and entries_, so taking the offers does not forget them:
// one that gets no answer is recorded again. Only ended() drops an entry before save_at_end()
// filters by what is on disk.
UnfinishedLedger::UnfinishedLedger(std::optional<std::string> record_path)
    : record_path_(std::move(record_path)) {
  if (!record_path_) return;
  offers_ = load_unfinished_downloads(*record_path_);
  for (const UnfinishedDownload& download : offers_) entries_[kept_part_path(download)] = download;
}

std::vector<UnfinishedDownload> UnfinishedLedger::take_offers() { return std::exchange(offers_, {}); }

void UnfinishedLedger::started(const UnfinishedDownload& download) {
  entries_[kept_part_path(download)] = download;
}

void UnfinishedLedger::total_known(const std::string& kept_path, std::int64_t total_bytes) {
  if (auto found = entries_.find(kept_path); found != entries_.end() && total_bytes > 0) {
    found->second.total_bytes = total_bytes;
  }
}

void UnfinishedLedger::ended(const std::string& kept_path) { entries_.erase(kept_path); }

void UnfinishedLedger::save_at_end() {
  std::vector<UnfinishedDownload> left;
  for (const auto& [path, download] : entries_) {
    KeptPart part(path);
    // Must come before kept_bytes(): the release first runs keep(), which can turn the try's
    // larger file into the kept part. Counted earlier, a download with only a try file would show
    // 0 bytes and be left out.
    part.release_try_file();
    if (part.kept_bytes() > 0) left.push_back(download);
  }
  if (record_path_) (void)save_unfinished_downloads(*record_path_, left);
}

}  // namespace quillomar::downloads
