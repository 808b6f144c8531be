// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace quillomar::base {

// A count of changes that a thread can wait on instead of polling. Whoever changes the watched
// state bumps the count after the change; a waiter reads the count before it looks at the state,
// and then waits for the count to move past what it read. A change made between its look and its
// wait has moved the count already, so no change is ever missed. Any thread.
class ChangeCounter {
 public:
  std::uint64_t count() const;
  // Counts one change and wakes every waiter.
  void bump();
  // Blocks until the count differs from seen or stop is requested. Answers true when the count
  // moved, false when only the stop request ended the wait.
  bool wait_past(std::uint64_t seen, std::stop_token stop) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable_any changed_;
  std::uint64_t count_ = 0;
};

}  // namespace quillomar::base
