// SPDX-License-Identifier: MIT
#include "bridge/key_mismatch_log.h"

namespace quillomar::bridge {

// Turns a stream of dropped calls into a few log lines: a budget of full lines that is never
// refilled is spent first, then a counter gathers drops until the interval since the last line has
// passed.
KeyMismatchLog::KeyMismatchLog(Clock now, std::chrono::milliseconds interval, std::size_t lines_in_full)
    : now_(std::move(now)), interval_(interval), lines_in_full_(lines_in_full) {}

std::optional<std::string> KeyMismatchLog::dropped(bool key_missing, std::string_view origin) {
  const auto now = now_();
  if (written_in_full_ < lines_in_full_) {
    ++written_in_full_;
    last_line_ = now;
    return "page bridge: dropped a call with a " + std::string(key_missing ? "missing" : "wrong") + " key from " +
           std::string(origin);
  }
  ++unwritten_;
  // With the budget spent, a 10 s interval and a line at 0 s, drops at 3 s and 10 s give nothing
  // and then "2 more calls": exactly one interval is enough.
  if (now - last_line_ < interval_) return std::nullopt;
  std::string line = "page bridge: dropped " + std::to_string(unwritten_) + " more call" + (unwritten_ == 1 ? "" : "s") +
                     " with a missing or wrong key, the last from " + std::string(origin);
  unwritten_ = 0;
  last_line_ = now;
  return line;
}

}  // namespace quillomar::bridge
