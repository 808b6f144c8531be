// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>

#include "base/change_counter.h"
#include "base/clock.h"

namespace quillomar::connectivity {

// One of the page flags. Reads and writes are sequentially consistent, and every write counts as
// a change of the flags, which wakes a reconnect monitor waiting on them.
class PageFlag {
 public:
  explicit PageFlag(base::ChangeCounter& changes) : changes_(changes) {}
  PageFlag(const PageFlag&) = delete;
  PageFlag& operator=(const PageFlag&) = delete;

  bool load() const { return value_.load(std::memory_order_seq_cst); }
  void store(bool value) {
    value_.store(value, std::memory_order_seq_cst);
    changes_.bump();
  }

 private:
  std::atomic<bool> value_{false};
  base::ChangeCounter& changes_;
};

// Requests for a probe at once (a resume from sleep, the network's return), which cut the
// reconnect monitor's sleep short. A request made while no sleep is under way cuts the next one;
// a probe that starts after a request answers it. Any thread.
class ProbeRequests {
 public:
  // Sleeps duration on clock, or less when a probe is asked for or stop is requested. Answers
  // false only when stop was requested.
  bool sleep_unless_asked(base::Clock& clock, std::chrono::nanoseconds duration, std::stop_token stop);
  void request();

 private:
  std::mutex mutex_;
  bool pending_ = false;
  std::stop_source* sleeping_ = nullptr;
};

// The flags that say which page source the main window was last sent to, and whether the live page
// it was sent to failed to load. Created false at every start, never stored; the copies share one
// set of flags, and each holder keeps its own copy.
struct PageFlags {
  // The user chose the offline bundle in the tray menu and has not chosen the live platform since.
  std::shared_ptr<PageFlag> manual_offline;
  // The last page source the application sent the main window to is the live platform.
  std::shared_ptr<PageFlag> showing_live;
  // The main-frame load of a platform page ended in a network or server error since the window
  // was last sent to the live platform; the reconnect monitor then probes and loads it again.
  std::shared_ptr<PageFlag> live_load_failed;
  // Moved by every write of the three flags.
  std::shared_ptr<base::ChangeCounter> changes;
  // Asks the reconnect monitor to probe at once.
  std::shared_ptr<ProbeRequests> probe_requests;

  static PageFlags create();

  // Blocks the calling thread, without waking up to look, while nothing can change by itself: the
  // user chose the offline bundle, or the live page is shown and its load has not failed. Every
  // write that ends such a state moves the change count, which wakes the waiter. A live page is
  // only ever left for the offline bundle by the user's choice, which sets ManualOffline first.
  // Answers false when a stop request ended the wait, true once the monitor is needed.
  bool wait_until_monitor_needed(std::stop_token stop) const;
};

}  // namespace quillomar::connectivity
