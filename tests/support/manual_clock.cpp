// SPDX-License-Identifier: MIT
#include "support/manual_clock.h"

namespace quillomar::testing {

// Lets threads sleep on a time that only advance() moves. A sleeper records its deadline and waits
// on changed_, which advance() and wait_for_sleep() share under mutex_. A stop request also ends
// the sleep, and the result is then false.
bool ManualClock::sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  const auto deadline = now_ + duration;
  const auto entry = deadlines_.insert(deadline);
  ++sleeps_;
  changed_.notify_all();
  changed_.wait(lock, stop, [&] { return now_ >= deadline; });
  // Erasing by iterator removes just this sleep's entry when several share a deadline.
  deadlines_.erase(entry);
  changed_.notify_all();
  return !stop.stop_requested();
}

void ManualClock::advance(std::chrono::nanoseconds duration) {
  {
    std::lock_guard lock(mutex_);
    now_ += duration;
  }
  changed_.notify_all();
}

std::size_t ManualClock::sleeps() {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

bool ManualClock::wait_for_sleep(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return sleeps_ >= count && someone_asleep(); });
}

}  // namespace quillomar::testing
