// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>

namespace quillomar::connectivity {

// The two flags that say which page source the main window was last sent to. Created false at
// every start, never stored; each holder keeps its own reference.
struct PageFlags {
  // The user chose the offline bundle in the tray menu and has not chosen the live platform since.
  std::shared_ptr<std::atomic<bool>> manual_offline;
  // The last page source the application sent the main window to is the live platform.
  std::shared_ptr<std::atomic<bool>> showing_live;

  static PageFlags create() {
    auto manual_offline = std::make_shared<std::atomic<bool>>(false);
    auto showing_live = std::make_shared<std::atomic<bool>>(false);
    return {std::move(manual_offline), std::move(showing_live)};
  }
};

// Writes one of the flags (sequentially consistent) and wakes a reconnect monitor waiting on it.
inline void write_flag(std::atomic<bool>& flag, bool value) {
  flag.store(value, std::memory_order_seq_cst);
  flag.notify_all();
}

// Blocks the calling thread, without waking up to look, until both flags are clear.
inline void wait_until_both_clear(const PageFlags& flags) {
  for (;;) {
    if (flags.manual_offline->load()) {
      flags.manual_offline->wait(true);
    } else if (flags.showing_live->load()) {
      flags.showing_live->wait(true);
    } else {
      return;
    }
  }
}

}  // namespace quillomar::connectivity
