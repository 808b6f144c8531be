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
};

}  // namespace

PageFlags PageFlags::create() {
  auto shared = std::make_shared<SharedFlags>();
  return {std::shared_ptr<PageFlag>(shared, &shared->manual_offline),
          std::shared_ptr<PageFlag>(shared, &shared->showing_live),
          std::shared_ptr<PageFlag>(shared, &shared->live_load_failed),
          std::shared_ptr<base::ChangeCounter>(shared, &shared->changes)};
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
