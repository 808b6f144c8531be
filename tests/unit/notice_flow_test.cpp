// SPDX-License-Identifier: MIT
// How notices reach the desktop: closes that come before the service named a notice, the rate
// beyond which notices are merged into one summary, and who hears of a notice the desktop let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "notifications/notice_flow.h"

namespace quillomar::notifications {
namespace {

using std::chrono::milliseconds;
using Kind = Step::Kind;

constexpr DeliveryLimits kLimits{.burst = 3, .window = milliseconds(1000), .summary_interval = milliseconds(500),
                                 .summary_cap = 4};

Step send(NoticeId id, DesktopId replaces = 0) { return {Kind::Send, id, 0, replaces}; }
Step summary(NoticeId newest, std::size_t merged, DesktopId replaces = 0) {
  return {Kind::SendSummary, newest, 0, replaces, merged};
}
Step close(DesktopId desktop_id) { return {Kind::Close, 0, desktop_id}; }
Step dismissed(NoticeId id) { return {Kind::Dismissed, id}; }

class NoticeFlowTest : public ::testing::Test {
 protected:
  TimePoint at(int ms) const { return TimePoint() + milliseconds(ms); }
  // Adds notices first..last at time ms, each going out on its own (the test asserts it).
  void add_alone(NoticeId first, NoticeId last, int ms) {
    for (NoticeId id = first; id <= last; ++id) ASSERT_EQ(flow.add(id, 0, at(ms)), Steps{send(id)});
  }
  NoticeFlow flow{kLimits};
};

TEST_F(NoticeFlowTest, ACloseBeforeTheServiceNamedTheNoticeIsSentWhenItDoes) {
  add_alone(1, 1, 0);
  EXPECT_EQ(flow.withdraw(1, at(1)), Steps{});
  EXPECT_EQ(flow.answered(1, 41, at(2)), Steps{close(41)});
  EXPECT_EQ(flow.size(), 0u);
  // The service's report of that close tells nobody.
  EXPECT_EQ(flow.closed(41, true), Steps{});
}

TEST_F(NoticeFlowTest, ACloseOfANamedNoticeGoesAtOnceAndOnce) {
  add_alone(1, 1, 0);
  EXPECT_EQ(flow.answered(1, 41, at(1)), Steps{});
  EXPECT_EQ(flow.find(41), NoticeId(1));
  EXPECT_EQ(flow.withdraw(1, at(2)), Steps{close(41)});
  EXPECT_EQ(flow.withdraw(1, at(3)), Steps{});
  EXPECT_EQ(flow.find(41), std::nullopt);
}

TEST_F(NoticeFlowTest, ANoticeTheUserDismissedIsReportedToItsOwner) {
  add_alone(1, 2, 0);
  flow.answered(1, 41, at(1));
  flow.answered(2, 42, at(1));
  EXPECT_EQ(flow.closed(41, false), Steps{dismissed(1)});
  EXPECT_EQ(flow.closed(42, true), Steps{});
  EXPECT_EQ(flow.closed(43, false), Steps{});  // not the program's
  EXPECT_EQ(flow.size(), 0u);
}

TEST_F(NoticeFlowTest, AReplacementTakesTheNamedNoticesPlaceOrClosesTheOneStillUnnamed) {
  add_alone(1, 1, 0);
  flow.answered(1, 41, at(1));
  EXPECT_EQ(flow.add(2, 1, at(2)), Steps{send(2, 41)});
  // 2 is not named yet: 3 cannot take its place, so 2 is closed once named.
  EXPECT_EQ(flow.add(3, 2, at(3)), Steps{send(3)});
  EXPECT_EQ(flow.answered(2, 41, at(4)), Steps{close(41)});
  EXPECT_EQ(flow.answered(3, 43, at(4)), Steps{});
  EXPECT_EQ(flow.find(43), NoticeId(3));
}

TEST_F(NoticeFlowTest, ASendThatFindsNoServiceFallsBackUnlessItWasWithdrawn) {
  add_alone(1, 2, 0);
  EXPECT_EQ(flow.failed(1), (Steps{{Kind::Fallback, 1}}));
  flow.withdraw(2, at(1));
  EXPECT_EQ(flow.failed(2), Steps{});
  EXPECT_EQ(flow.size(), 0u);
}

TEST_F(NoticeFlowTest, BeyondTheRateNoticesAreMergedIntoOneSummaryUpdatedAtMostAtItsInterval) {
  add_alone(1, 3, 0);
  EXPECT_EQ(flow.add(4, 0, at(10)), Steps{summary(4, 1)});
  EXPECT_EQ(flow.add(5, 0, at(20)), Steps{});
  EXPECT_EQ(flow.due(), std::nullopt);  // the summary's first send is not answered yet
  EXPECT_EQ(flow.answered(kSummaryId, 90, at(30)), Steps{});
  EXPECT_EQ(flow.find(90), kSummaryId);
  EXPECT_EQ(flow.due(), at(510));
  EXPECT_EQ(flow.add(6, 0, at(40)), Steps{});
  EXPECT_EQ(flow.tick(at(509)), Steps{});
  EXPECT_EQ(flow.tick(at(510)), Steps{summary(6, 3, 90)});
  EXPECT_EQ(flow.newest_merged(), NoticeId(6));
  EXPECT_EQ(flow.answered(kSummaryId, 90, at(520)), Steps{});
  EXPECT_EQ(flow.due(), std::nullopt);
  // Once the window has passed, notices go out one by one again; the summary stays.
  EXPECT_EQ(flow.add(7, 0, at(1000)), Steps{send(7)});
  EXPECT_EQ(flow.find(90), kSummaryId);
}

TEST_F(NoticeFlowTest, UnpacedNoticesGoOutAloneWhateverTheRateAndDoNotCount) {
  add_alone(1, 3, 0);
  EXPECT_EQ(flow.add(4, 0, at(1), false), Steps{send(4)});
  EXPECT_EQ(flow.add(5, 0, at(1)), Steps{summary(5, 1)});
  EXPECT_EQ(flow.add(6, 0, at(2), false), Steps{send(6)});
}

TEST_F(NoticeFlowTest, NoticesThePageClosesLeaveTheSummaryWhichCloseswithTheLast) {
  add_alone(1, 3, 0);
  flow.add(4, 0, at(0));
  flow.add(5, 0, at(0));
  flow.answered(kSummaryId, 90, at(0));
  EXPECT_EQ(flow.withdraw(5, at(600)), Steps{summary(4, 1, 90)});
  flow.answered(kSummaryId, 90, at(600));
  EXPECT_EQ(flow.withdraw(4, at(700)), Steps{close(90)});
  EXPECT_EQ(flow.find(90), std::nullopt);
  EXPECT_EQ(flow.closed(90, true), Steps{});
}

TEST_F(NoticeFlowTest, ASummaryEmptiedBeforeItWasNamedIsClosedOnceNamed) {
  add_alone(1, 3, 0);
  flow.add(4, 0, at(0));
  EXPECT_EQ(flow.withdraw(4, at(1)), Steps{});
  EXPECT_EQ(flow.answered(kSummaryId, 90, at(2)), Steps{close(90)});
  EXPECT_EQ(flow.size(), 3u);
}

TEST_F(NoticeFlowTest, TheUserDismissingTheSummaryLetsEveryNoticeInItGo) {
  add_alone(1, 3, 0);
  flow.add(4, 0, at(0));
  flow.add(5, 0, at(0));
  flow.answered(kSummaryId, 90, at(0));
  EXPECT_EQ(flow.closed(90, false), (Steps{dismissed(4), dismissed(5)}));
  EXPECT_EQ(flow.newest_merged(), std::nullopt);
  EXPECT_EQ(flow.due(), std::nullopt);
}

TEST_F(NoticeFlowTest, ASummaryDismissedWhileItsUpdateIsOnItsWayHasTheUpdateClosedOnceNamed) {
  add_alone(1, 3, 0);
  flow.add(4, 0, at(0));
  flow.answered(kSummaryId, 90, at(0));
  ASSERT_EQ(flow.add(5, 0, at(600)), Steps{summary(5, 2, 90)});
  EXPECT_EQ(flow.closed(90, false), (Steps{dismissed(4), dismissed(5)}));
  // The notice it replaced is gone, so the service made the update a notice of its own.
  EXPECT_EQ(flow.answered(kSummaryId, 91, at(610)), Steps{close(91)});
  EXPECT_EQ(flow.find(91), std::nullopt);
  EXPECT_EQ(flow.closed(91, true), Steps{});
}

TEST_F(NoticeFlowTest, NoticesMergedAfterTheSummaryWasDismissedReuseTheUpdateOnItsWay) {
  add_alone(1, 3, 0);
  flow.add(4, 0, at(0));
  flow.answered(kSummaryId, 90, at(0));
  ASSERT_EQ(flow.add(5, 0, at(600)), Steps{summary(5, 2, 90)});
  flow.closed(90, false);
  // No second summary while the first one's update is unanswered: its answer would be taken for it.
  EXPECT_EQ(flow.add(6, 0, at(620)), Steps{});
  EXPECT_EQ(flow.answered(kSummaryId, 91, at(630)), Steps{});
  EXPECT_EQ(flow.find(91), kSummaryId);
  EXPECT_EQ(flow.tick(at(1100)), Steps{summary(6, 1, 91)});
}

TEST_F(NoticeFlowTest, ASummaryThatFindsNoServiceLetsItsNoticesGo) {
  add_alone(1, 3, 0);
  flow.add(4, 0, at(0));
  EXPECT_EQ(flow.failed(kSummaryId), Steps{dismissed(4)});
  EXPECT_EQ(flow.size(), 3u);
}

TEST_F(NoticeFlowTest, TheSummaryHoldsAtMostItsCapAndLetsTheOldestGo) {
  add_alone(1, 3, 0);
  for (NoticeId id = 4; id <= 7; ++id) flow.add(id, 0, at(0));
  EXPECT_EQ(flow.add(8, 0, at(0)), Steps{dismissed(4)});
  EXPECT_EQ(flow.size(), 3u + kLimits.summary_cap);
}

TEST_F(NoticeFlowTest, AReplacementBeyondTheRateClosesTheNoticeItReplacesAndJoinsTheSummary) {
  add_alone(1, 3, 0);
  flow.answered(1, 41, at(1));
  EXPECT_EQ(flow.add(4, 1, at(2)), (Steps{close(41), summary(4, 1)}));
  // A merged one replaced by another merged one: the count stays.
  flow.answered(kSummaryId, 90, at(3));
  EXPECT_EQ(flow.add(5, 4, at(600)), Steps{summary(5, 1, 90)});
}

// A burst the way a chat page makes one: every new message closes the one before, and the service
// answers late. Every notice the service named is closed in the end, the sends keep the notices'
// order, and no more go out one by one than the rate allows.
TEST_F(NoticeFlowTest, ABurstWithEarlyClosesLeavesNothingOnTheDesktop) {
  std::set<DesktopId> on_desktop;
  std::vector<NoticeId> sent;
  std::vector<NoticeId> unanswered;
  DesktopId next = 1;
  std::size_t summary_sends = 0;
  auto carry_out = [&](const Steps& steps) {
    for (const Step& step : steps) {
      if (step.kind == Kind::Send) sent.push_back(step.id), unanswered.push_back(step.id);
      if (step.kind == Kind::SendSummary) ++summary_sends, unanswered.push_back(kSummaryId);
      if (step.kind == Kind::Close) on_desktop.erase(step.desktop_id);
    }
  };
  const int kCount = 500;
  for (int i = 1; i <= kCount; ++i) {
    const TimePoint now = at(i * 2);
    carry_out(flow.add(NoticeId(i), 0, now));
    if (i > 1) carry_out(flow.withdraw(NoticeId(i - 1), now));
    if (i % 7 == 0) {  // the service answers a few at a time
      for (NoticeId id : std::exchange(unanswered, {})) {
        const DesktopId named = id == kSummaryId ? 9999 : next++;
        if (id != kSummaryId || !on_desktop.contains(9999)) on_desktop.insert(named);
        carry_out(flow.answered(id, named, now));
      }
    }
    if (auto due = flow.due(); due && *due <= now) carry_out(flow.tick(now));
  }
  carry_out(flow.withdraw(NoticeId(kCount), at(kCount * 2 + 1)));
  for (NoticeId id : std::exchange(unanswered, {})) {
    const DesktopId named = id == kSummaryId ? 9999 : next++;
    on_desktop.insert(named);
    carry_out(flow.answered(id, named, at(kCount * 2 + 2)));
  }
  EXPECT_TRUE(on_desktop.empty()) << on_desktop.size() << " notices left on the desktop";
  EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
  // 1 s at 2 ms a notice: at most 3 a second one by one, and the summary at most twice a second.
  EXPECT_LE(sent.size(), 3u * 2);
  EXPECT_LE(summary_sends, 2u * 2 + 1);
  EXPECT_EQ(flow.size(), 0u);
}

}  // namespace
}  // namespace quillomar::notifications
