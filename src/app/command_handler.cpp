// SPDX-License-Identifier: MIT
#include "app/command_handler.h"

#include <memory>
#include <mutex>
#include <vector>

#include "base/fatal.h"
#include "connectivity/probe.h"

namespace quillomar::app {
namespace {

// One probe in flight at a time, shared by every call that arrives while it runs. A polling page
// therefore costs at most one probe thread, however often it asks.
class SharedProbe : public std::enable_shared_from_this<SharedProbe> {
 public:
  explicit SharedProbe(ReachabilityProbe probe) : probe_(std::move(probe)) {}

  void ask(std::shared_ptr<shell::Resolver> resolver) {
    bool answer_now = false;
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.size() >= kMaxWaitingCalls) {
        answer_now = true;
        last = last_result_;
      } else {
        waiting_.push_back(std::move(resolver));
        if (in_flight_) return;
        in_flight_ = true;
      }
    }
    if (answer_now) {
      resolver->resolve(last ? "true" : "false");
      return;
    }
    base::spawn_detached([self = shared_from_this()] { self->run_once(); });
  }

 private:
  void run_once() {
    const bool reachable = probe_();
    std::vector<std::shared_ptr<shell::Resolver>> answered;
    {
      std::lock_guard lock(mutex_);
      answered.swap(waiting_);
      in_flight_ = false;
      last_result_ = reachable;
    }
    for (const auto& resolver : answered) resolver->resolve(reachable ? "true" : "false");
  }

  ReachabilityProbe probe_;
  // Guards the members below, shared by the event loop and the probe thread.
  std::mutex mutex_;
  std::vector<std::shared_ptr<shell::Resolver>> waiting_;
  bool in_flight_ = false;
  bool last_result_ = false;  // of the last probe that ended; false before the first
};

}  // namespace

shell::CommandHandler make_command_handler(ReachabilityProbe probe) {
  auto shared = std::make_shared<SharedProbe>(std::move(probe));
  return [shared](shell::Invoke call) {
    if (call.command != kOnlineStatusCommand) return false;
    shared->ask(std::move(call.resolver));
    return true;
  };
}

shell::CommandHandler make_command_handler(std::string probe_address, std::chrono::milliseconds attempt_limit) {
  return make_command_handler([address = std::move(probe_address), attempt_limit] {
    return connectivity::is_platform_reachable(address, attempt_limit);
  });
}

}  // namespace quillomar::app
