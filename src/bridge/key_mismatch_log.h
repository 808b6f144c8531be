// SPDX-License-Identifier: MIT
// The lines that the page bridge writes on standard error about calls with a missing or wrong
// key. A page that forges calls in a loop must not flood standard error: the first few calls get
// a line each, and after that at most one line per interval counts the calls dropped since the
// last line. Lines name the calling page's origin, never a key.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillomar::bridge {

// Event-loop thread only.
class KeyMismatchLog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::size_t kLinesInFull = 5;
  static constexpr std::chrono::seconds kInterval{10};

  explicit KeyMismatchLog(Clock now = std::chrono::steady_clock::now, std::chrono::milliseconds interval = kInterval,
                          std::size_t lines_in_full = kLinesInFull);

  // One call (or announcement) dropped for its key, from a page of this origin. The line to write
  // for it, without a line break, or nothing:
  //   "page bridge: dropped a call with a missing key from <origin>" for each of the first ones;
  //   "page bridge: dropped <n> more calls with a missing or wrong key, the last from <origin>"
  // for the first drop at least one interval after the last line, n counting every call dropped
  // since that line. Drops after the last line are only written when a later one comes.
  std::optional<std::string> dropped(bool key_missing, std::string_view origin);

 private:
  Clock now_;
  std::chrono::milliseconds interval_;
  std::size_t lines_in_full_;
  std::size_t written_in_full_ = 0;
  std::size_t unwritten_ = 0;
  std::chrono::steady_clock::time_point last_line_{};
};

}  // namespace quillomar::bridge
