// SPDX-License-Identifier: MIT
// How often a page whose renderer died is loaded again before the window gives up on it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace quillomar::navigation {

// A sliding window of reloads: at most max_reloads within period. A renderer that dies in a loop
// (a page that crashes it at once, memory that runs out again) must not keep the window busy
// reloading forever. Event-loop thread only.
class CrashReloadBudget {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::size_t kMaxReloads = 3;
  static constexpr std::chrono::seconds kPeriod{60};

  explicit CrashReloadBudget(Clock now = std::chrono::steady_clock::now, std::size_t max_reloads = kMaxReloads,
                             std::chrono::milliseconds period = kPeriod);

  // A renderer ended abnormally: true when the page may be reloaded (the reload is counted), false
  // when max_reloads reloads were already made within the last period.
  bool take_reload();
  // The user asked to try again: the count starts afresh.
  void reset();

 private:
  Clock now_;
  std::size_t max_reloads_;
  std::chrono::milliseconds period_;
  std::deque<std::chrono::steady_clock::time_point> reloads_;
};

}  // namespace quillomar::navigation
