// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>

namespace quillomar::connectivity {

// The flags that say which page source the main window was last sent to, and whether the live page
// it was sent to failed to load. Created false at every start, never stored; each holder keeps its
// own reference.
struct PageFlags {
  // The user chose the offline bundle in the tray menu and has not chosen the live platform since.
  std::shared_ptr<std::atomic<bool>> manual_offline;
  // The last page source the application sent the main window to is the live platform.
  std::shared_ptr<std::atomic<bool>> showing_live;
  // The main-frame load of a platform page ended in a network or server error since the window
  // was last sent to the live platform; the reconnect monitor then probes and loads it again.
  std::shared_ptr<std::atomic<bool>> live_load_failed = std::make_shared<std::atomic<bool>>(false);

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

// Blocks the calling thread, without waking up to look, while nothing can change by itself: the
// user chose the offline bundle, or the live page is shown and its load has not failed. Every
// write that ends such a state goes through write_flag, which wakes the waiter. A live page is
// only ever left for the offline bundle by the user's choice, which sets ManualOffline first.
inline void wait_until_monitor_needed(const PageFlags& flags) {
  for (;;) {
    if (flags.manual_offline->load()) {
      flags.manual_offline->wait(true);
    } else if (flags.showing_live->load() && !flags.live_load_failed->load()) {
      flags.live_load_failed->wait(false);
    } else {
      return;
    }
  }
}

}  // namespace quillomar::connectivity
