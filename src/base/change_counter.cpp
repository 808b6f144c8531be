// SPDX-License-Identifier: MIT
#include "base/change_counter.h"

namespace quillomar::base {

// Keeps a count under a mutex and lets threads sleep until it differs from a value they read
// earlier.
std::uint64_t ChangeCounter::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

void ChangeCounter::bump() {
  {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  changed_.notify_all();
}

bool ChangeCounter::wait_past(std::uint64_t seen, std::stop_token stop) const {
  std::unique_lock lock(mutex_);
  // The wait returns the condition's own value, so a moved count answers true even when stop was
  // requested too.
  return changed_.wait(lock, stop, [&] { return count_ != seen; });
}

}  // namespace quillomar::base
