// SPDX-License-Identifier: MIT
// A clock for tests whose time moves only when the test advances it: a thread that sleeps on it
// stays asleep, without spending real time, until the test lets its duration pass.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <set>

#include "base/clock.h"

namespace quillomar::testing {

class ManualClock final : public base::Clock {
 public:
  bool sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) override;

  // Moves the time on by duration and wakes every sleeper whose time has come.
  void advance(std::chrono::nanoseconds duration);
  // How many sleeps have begun so far.
  std::size_t sleeps();
  // Waits, up to limit of real time, until at least `count` sleeps have begun and some thread is
  // asleep, waiting for a time still to come; answers whether that happened.
  bool wait_for_sleep(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  bool someone_asleep() const { return !deadlines_.empty() && *deadlines_.rbegin() > now_; }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::chrono::nanoseconds now_{0};
  std::multiset<std::chrono::nanoseconds> deadlines_;  // of the sleeps under way
  std::size_t sleeps_ = 0;
};

}  // namespace quillomar::testing
