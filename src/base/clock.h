// SPDX-License-Identifier: MIT
// Waiting for a stretch of time as a seam: the program sleeps on the system's monotonic clock,
// tests on a clock of their own that moves only when they say.
#pragma once

#include <chrono>
#include <stop_token>

namespace quillomar::base {

class Clock {
 public:
  virtual ~Clock() = default;
  // Blocks the calling thread for duration, or until stop is requested, whichever comes first.
  // Answers false when stop was requested (before or during the sleep), true otherwise. Any
  // thread, several at once.
  virtual bool sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) = 0;
};

// The system's monotonic clock; one instance for the whole process, never destroyed.
Clock& steady_clock();

}  // namespace quillomar::base
