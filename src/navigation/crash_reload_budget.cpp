// SPDX-License-Identifier: MIT
#include "navigation/crash_reload_budget.h"

namespace quillomar::navigation {

// Keeps the times of granted reloads, oldest first, and grants another while fewer than the limit
// remain unexpired.
CrashReloadBudget::CrashReloadBudget(Clock now, std::size_t max_reloads, std::chrono::milliseconds period)
    : now_(std::move(now)), max_reloads_(max_reloads), period_(period) {}

bool CrashReloadBudget::take_reload() {
  const auto now = now_();
  while (!reloads_.empty() && now - reloads_.front() >= period_) reloads_.pop_front();
  // A refusal is not recorded, so repeated crashes cannot postpone the next grant.
  if (reloads_.size() >= max_reloads_) return false;
  reloads_.push_back(now);
  return true;
}

void CrashReloadBudget::reset() { reloads_.clear(); }

}  // namespace quillomar::navigation
