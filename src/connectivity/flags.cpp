// SPDX-License-Identifier: MIT
#include "connectivity/flags.h"

namespace quillomar::connectivity {
namespace {

// The three flags and their change count in one block that every copy of PageFlags shares.
struct SharedFlags {
  base::ChangeCounter changes;
  PageFlag manual_offline{changes};
  PageFlag showing_live{changes};
  PageFlag live_load_failed{changes};
  ProbeRequests probe_requests;
};

}  // namespace

PageFlags PageFlags::create() {
  auto shared = std::make_shared<SharedFlags>();
  return {std::shared_ptr<PageFlag>(shared, &shared->manual_offline),
          std::shared_ptr<PageFlag>(shared, &shared->showing_live),
          std::shared_ptr<PageFlag>(shared, &shared->live_load_failed),
          std::shared_ptr<base::ChangeCounter>(shared, &shared->changes),
          std::shared_ptr<ProbeRequests>(shared, &shared->probe_requests)};
}

bool ProbeRequests::sleep_unless_asked(base::Clock& clock, std::chrono::nanoseconds duration, std::stop_token stop) {
  std::stop_source cut;
  {
    std::lock_guard lock(mutex_);
    if (pending_) {
      pending_ = false;
      return !stop.stop_requested();
    }
    sleeping_ = &cut;
  }
  {
    std::stop_callback forward(stop, [&cut] { cut.request_stop(); });
    (void)clock.sleep_for(duration, cut.get_token());
  }
  std::lock_guard lock(mutex_);
  sleeping_ = nullptr;
  pending_ = false;  // the probe that follows answers a request made during the sleep
  return !stop.stop_requested();
}

void ProbeRequests::request() {
  std::lock_guard lock(mutex_);
  pending_ = true;
  if (sleeping_) sleeping_->request_stop();
}

bool PageFlags::wait_until_monitor_needed(std::stop_token stop) const {
  for (;;) {
    // The count is read before the flags: a write after this read moves it, so the wait below
    // returns at once for a write the look at the flags missed.
    const std::uint64_t seen = changes->count();
    const bool live_page_shown = showing_live->load() && !live_load_failed->load();
    if (!manual_offline->load() && !live_page_shown) return true;
    if (!changes->wait_past(seen, stop)) return false;
  }
}

}  // namespace quillomar::connectivity
