// SPDX-License-Identifier: MIT
// Which downloads are unfinished, from the record of the last run to the record of this one.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "downloads/unfinished_downloads.h"

namespace quillomar::downloads {

// Every download neither complete nor removed, by its kept part's path: running, broken, being
// retried or continued, and those of the last run not answered yet. One thread (the event loop).
class UnfinishedLedger {
 public:
  // record_path: where the last run's record is read and this run's is written; nothing keeps no
  // record. Reads the record (a small local file).
  explicit UnfinishedLedger(std::optional<std::string> record_path);

  // The last run's unfinished downloads whose parts are still there; given once.
  std::vector<UnfinishedDownload> take_offers();
  void started(const UnfinishedDownload& download);
  void total_known(const std::string& kept_path, std::int64_t total_bytes);
  // Completed, or removed by the user.
  void ended(const std::string& kept_path);
  bool holds(const std::string& kept_path) const { return entries_.count(kept_path) != 0; }

  // At the program's end, once nothing writes any try file: each kept part is released from its
  // try file (KeptPart::release_try_file), and those that hold bytes are recorded for the next
  // start (no record when none do). Blocks for the write.
  void save_at_end();

 private:
  std::optional<std::string> record_path_;
  std::map<std::string, UnfinishedDownload> entries_;
  std::vector<UnfinishedDownload> offers_;
};

}  // namespace quillomar::downloads
