// SPDX-License-Identifier: MIT
#include "navigation/crash_reload_budget.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillomar::navigation {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when told to, so the tests reach the one-minute limit without waiting.
// The function from clock() reads this object through its pointer: the budget sees later advances,
// and the FakeClock has to stay in place for as long as the budget uses it.
class FakeClock {
 public:
  std::chrono::steady_clock::time_point now() const { return now_; }
  void advance(std::chrono::milliseconds by) { now_ += by; }
  CrashReloadBudget::Clock clock() {
    return [this] { return now(); };
  }

 private:
  // Starts an hour in, so a time one minute earlier is still positive.
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

// Both lists have one entry per crash, and the gaps add up.
struct BudgetCase {
  const char* name;
  std::vector<std::chrono::milliseconds> crash_gaps;  // time before each crash
  std::vector<bool> reloads;                          // whether each crash may reload
};

class Budget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(Budget, ReloadsAtMostThreeTimesInAMinute) {
  FakeClock clock;
  CrashReloadBudget budget(clock.clock());
  std::vector<bool> reloads;
  for (auto gap : GetParam().crash_gaps) {
    // The gap passes before the crash, so the first one comes ahead of the first crash.
    clock.advance(gap);
    reloads.push_back(budget.take_reload());
  }
  EXPECT_EQ(reloads, GetParam().reloads);
}

// A reload stops counting exactly 60 s after it was made: gaps of 0, 1, 1 and 58 s put the fourth
// crash at 60 s and it reloads, while at 59.999 s it is refused. With a crash every 25 s, the one
// at 75 s finds only those at 25 and 50 s still counting.
INSTANTIATE_TEST_SUITE_P(
    Table, Budget,
    ::testing::Values(BudgetCase{"three_reload", {0ms, 1s, 1s}, {true, true, true}},
                      BudgetCase{"fourth_in_a_minute_gives_up", {0ms, 1s, 1s, 1s}, {true, true, true, false}},
                      BudgetCase{"fourth_at_59_s_gives_up", {0ms, 0ms, 0ms, 59999ms}, {true, true, true, false}},
                      BudgetCase{"fourth_a_minute_after_the_first_reloads", {0ms, 1s, 1s, 58s}, {true, true, true, true}},
                      BudgetCase{"refused_crashes_do_not_count", {0ms, 0ms, 0ms, 30s, 30s}, {true, true, true, false, true}},
                      BudgetCase{"spread_out_forever", {0ms, 25s, 25s, 25s, 25s, 25s}, {true, true, true, true, true, true}}),
    [](const auto& info) { return info.param.name; });

TEST(BudgetReset, TryingAgainStartsTheCountAfresh) {
  FakeClock clock;
  CrashReloadBudget budget(clock.clock());
  // The clock stands still throughout this test, so only reset() can make reloads available again.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.take_reload());
  EXPECT_FALSE(budget.take_reload());
  budget.reset();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(budget.take_reload());
  EXPECT_FALSE(budget.take_reload());
}

}  // namespace
}  // namespace quillomar::navigation
