// SPDX-License-Identifier: MIT
#include "base/clock.h"

#include <condition_variable>
#include <mutex>

namespace quillomar::base {
namespace {

class SteadyClock final : public Clock {
 public:
  bool sleep_for(std::chrono::nanoseconds duration, std::stop_token stop) override {
    // Nothing ever notifies this condition: only the stop request or the time ends the wait
    // (condition_variable_any measures wait_for on the steady clock).
    std::mutex mutex;
    std::condition_variable_any never_notified;
    std::unique_lock lock(mutex);
    never_notified.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
  }
};

}  // namespace

Clock& steady_clock() {
  // Left undestroyed: a thread may still be sleeping on it while the process ends.
  static auto* const clock = new SteadyClock;
  return *clock;
}

}  // namespace quillomar::base
