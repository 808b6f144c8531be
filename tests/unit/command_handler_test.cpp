// SPDX-License-Identifier: MIT
#include "app/command_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "support/loopback_port.h"
#include "support/recording_resolver.h"

namespace quillomar::app {
namespace {

using namespace std::chrono_literals;
using testing::Recording;

// Checks the handler of check_online_status, first with a probe the test holds blocked, then with
// real loopback ports. An invocation built here goes to the handler, the probe runs on another
// thread and a Recording collects the answer. A test that waits for a probe's answer must call
// release() first, since the probe blocks until then.
shell::Invoke call(std::string command, const std::shared_ptr<Recording>& resolver, std::string args = "{}") {
  return {std::move(command), std::move(args), resolver};
}

// A probe that blocks until released, counting how often and how many at once it runs.
class GatedProbe {
 public:
  bool operator()() {
    int now = ++running_;
    int seen = max_running_.load();
    // Raises the maximum without a lock. A failed exchange reloads seen with the stored value, so
    // the loop ends once that is at least now: with 1 stored and now at 2, it stores 2.
    while (now > seen && !max_running_.compare_exchange_weak(seen, now)) {
    }
    ++runs_;
    thread_ = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    // The gate stays open after release(), so a probe that starts later passes straight through.
    released_.wait(lock, [&] { return open_; });
    // The count falls only after the gate, so probes blocked at the same time show up together in
    // max_running_.
    --running_;
    return answer_;
  }
  void release(bool answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
    open_ = true;
    released_.notify_all();
  }
  // A released probe that has not woken yet would find the gate shut again, so call this only
  // after the earlier probe's answers have arrived.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  int runs() const { return runs_; }
  int max_running() const { return max_running_; }
  std::thread::id thread() const { return thread_; }

 private:
  std::atomic<int> running_{0}, max_running_{0}, runs_{0};
  std::atomic<std::thread::id> thread_{};
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
  bool answer_ = false;
};

class OnlineStatus : public ::testing::Test {
 protected:
  std::shared_ptr<GatedProbe> probe = std::make_shared<GatedProbe>();
  // The lambda holds its own shared pointer, so the gate outlives the fixture if a probe thread is
  // still finishing.
  shell::CommandHandler handler = make_command_handler([probe = probe] { return (*probe)(); });

  void TearDown() override { probe->release(false); }  // no probe thread stays blocked
};

class OtherNames : public OnlineStatus, public ::testing::WithParamInterface<const char*> {};

TEST_P(OtherNames, AreNotTakenAndNotAnswered) {
  auto resolver = std::make_shared<Recording>();
  EXPECT_FALSE(handler(call(GetParam(), resolver)));
  EXPECT_EQ(resolver->count(), 0u);
  EXPECT_EQ(probe->runs(), 0);
}

// Near misses in case, surrounding spaces and length: only the exact name may be taken.
INSTANTIATE_TEST_SUITE_P(Table, OtherNames,
                         ::testing::Values("Check_online_status", "check_online_status ", " check_online_status",
                                           "check_online", "", "window.title", "CHECK_ONLINE_STATUS"));

TEST_F(OnlineStatus, ReturnsAtOnceAndAnswersFromAnotherThreadWhenTheProbeEnds) {
  auto resolver = std::make_shared<Recording>();
  auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(handler(call("check_online_status", resolver)));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);  // the probe is still blocked
  // No answer within 100 ms shows that the handler waits for the probe instead of answering early.
  EXPECT_FALSE(resolver->wait(100ms));
  probe->release(true);
  EXPECT_EQ(resolver->wait(), "resolve true");
  EXPECT_NE(probe->thread(), std::this_thread::get_id());
}

TEST_F(OnlineStatus, CallsDuringAProbeShareItAndALaterCallProbesAgain) {
  std::vector<std::shared_ptr<Recording>> waiting;
  for (int i = 0; i < 20; ++i) {
    waiting.push_back(std::make_shared<Recording>());
    // The gate stays shut during the loop, so all 20 calls fall within the first probe. Their
    // arguments differ, which must not split them into separate probes.
    ASSERT_TRUE(handler(call("check_online_status", waiting.back(), R"({"ignored":)" + std::to_string(i) + "}")));
  }
  probe->release(false);
  for (auto& resolver : waiting) EXPECT_EQ(resolver->wait(), "resolve false");
  for (auto& resolver : waiting) EXPECT_EQ(resolver->count(), 1u);
  EXPECT_EQ(probe->runs(), 1);
  EXPECT_EQ(probe->max_running(), 1);

  auto later = std::make_shared<Recording>();
  // The gate is still open and the answer still false, so this second probe ends without another
  // release.
  ASSERT_TRUE(handler(call("check_online_status", later)));
  EXPECT_EQ(later->wait(), "resolve false");
  EXPECT_EQ(probe->runs(), 2);
}

TEST_F(OnlineStatus, CallsBeyondTheWaitingCapAreAnsweredAtOnceWithTheLastResult) {
  const auto fill = [&] {
    std::vector<std::shared_ptr<Recording>> waiting;
    // Fills the waiting list exactly to its cap; the next call is the first one beyond it.
    for (std::size_t i = 0; i < kMaxWaitingCalls; ++i) {
      waiting.push_back(std::make_shared<Recording>());
      EXPECT_TRUE(handler(call("check_online_status", waiting.back())));
    }
    return waiting;
  };
  // Before any probe has ended, the answer beyond the cap is false.
  auto waiting = fill();
  auto beyond = std::make_shared<Recording>();
  EXPECT_TRUE(handler(call("check_online_status", beyond)));
  EXPECT_EQ(beyond->wait(1s), "resolve false");
  // Answering the extra call must not settle those already waiting.
  EXPECT_EQ(waiting.front()->count(), 0u);
  probe->release(true);
  for (auto& resolver : waiting) EXPECT_EQ(resolver->wait(), "resolve true");

  // Later, it is the last probe's answer.
  probe->close();
  waiting = fill();
  beyond = std::make_shared<Recording>();
  EXPECT_TRUE(handler(call("check_online_status", beyond)));
  // The first probe ended with true and the one now blocked will end with false, so this answer
  // can only be the stored result.
  EXPECT_EQ(beyond->wait(1s), "resolve true");
  EXPECT_EQ(waiting.back()->count(), 0u);
  probe->release(false);
  for (auto& resolver : waiting) EXPECT_EQ(resolver->wait(), "resolve false");
  EXPECT_EQ(beyond->count(), 1u);
  // Two rounds made two probes, so the calls beyond the cap started none of their own.
  EXPECT_EQ(probe->runs(), 2);
}

TEST(OnlineStatusProbe, FollowsThePlatformPortAndIgnoresArguments) {
  struct Row {
    const char* name;
    // The rows' lambdas capture nothing, so they convert to plain function pointers.
    void (*prepare)(testing::LoopbackPort&);
    const char* answer;
  };
  const Row rows[] = {
      {"accepting", [](testing::LoopbackPort& p) { p.accept_connections(); }, "resolve true"},
      {"refusing", [](testing::LoopbackPort&) {}, "resolve false"},
      {"silent", [](testing::LoopbackPort& p) { p.go_silent(); }, "resolve false"},
  };
  for (const Row& row : rows) {
    // Each row gets a fresh port that is bound but not listening, which is all the refusing row
    // needs. The silent row gets its false only because the probe gives up.
    testing::LoopbackPort platform;
    row.prepare(platform);
    auto handler = make_command_handler(platform.address(), 300ms);
    auto resolver = std::make_shared<Recording>();
    // The arguments name a different address, which the handler must not use in place of the
    // platform's.
    ASSERT_TRUE(handler(call("check_online_status", resolver, R"({"address":"192.0.2.1:1"})"))) << row.name;
    EXPECT_EQ(resolver->wait(), row.answer) << row.name;
  }
}

TEST(OnlineStatusProbe, AnAddressWithoutPortAnswersFalseAndNeverRejects) {
  auto handler = make_command_handler("127.0.0.1", 200ms);
  auto resolver = std::make_shared<Recording>();
  ASSERT_TRUE(handler(call("check_online_status", resolver)));
  // A rejection would be recorded as "reject ...", so this comparison rules it out too.
  EXPECT_EQ(resolver->wait(), "resolve false");
}

}  // namespace
}  // namespace quillomar::app
