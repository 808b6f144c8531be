// SPDX-License-Identifier: MIT
// Owned threads, the clock they sleep on and the change counter they wait on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "base/change_counter.h"
#include "base/clock.h"
#include "base/threads.h"
#include "support/loopback.h"

namespace quillomar::base {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Far longer than any test here may take: a wait this long that ends early ended for its stop.
constexpr auto kForever = std::chrono::hours(1);

TEST(StoppableThread, DestroyingItStopsTheBodyAndWaitsForItsEnd) {
  const int threads = testing::thread_count();
  std::atomic<bool> body_ended = false;
  {
    std::promise<void> started;
    StoppableThread thread([&](std::stop_token stop) {
      started.set_value();
      steady_clock().sleep_for(kForever, stop);
      body_ended = true;
    });
    started.get_future().wait();
  }
  EXPECT_TRUE(body_ended) << "the destructor returned before the body ended";
  EXPECT_TRUE(testing::wait_until([&] { return testing::thread_count() == threads; }, 5s));
}

TEST(StoppableThread, DestroyedOnItsOwnThreadItIsLeftToEndInsteadOfJoiningItself) {
  // The body holds the last reference to its own owner and lets go of it.
  auto owner = std::make_shared<std::unique_ptr<StoppableThread>>();
  std::promise<bool> stop_seen;
  std::promise<void> go;
  auto go_signal = go.get_future().share();
  *owner = std::make_unique<StoppableThread>([owner, &stop_seen, go_signal](std::stop_token stop) mutable {
    go_signal.wait();
    owner->reset();
    stop_seen.set_value(stop.stop_requested());
  });
  auto keep = owner;
  owner.reset();
  go.set_value();
  EXPECT_TRUE(stop_seen.get_future().get());
}

TEST(SteadyClock, SleepsTheDurationWhenNothingStopsIt) {
  std::stop_source never;
  const auto began = Steady::now();
  EXPECT_TRUE(steady_clock().sleep_for(30ms, never.get_token()));
  EXPECT_GE(Steady::now() - began, 30ms);
}

TEST(SteadyClock, AStopEndsTheSleepAtOnce) {
  std::stop_source stop;
  auto sleeper = std::async(std::launch::async, [&] { return steady_clock().sleep_for(kForever, stop.get_token()); });
  std::this_thread::sleep_for(20ms);
  stop.request_stop();
  ASSERT_EQ(sleeper.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(sleeper.get());
  // Once stopped, a sleep does not begin at all.
  EXPECT_FALSE(steady_clock().sleep_for(kForever, stop.get_token()));
}

TEST(ChangeCounter, AWaitForAChangeAlreadyCountedReturnsAtOnce) {
  ChangeCounter changes;
  const std::uint64_t seen = changes.count();
  changes.bump();
  EXPECT_TRUE(changes.wait_past(seen, std::stop_source().get_token()));
}

TEST(ChangeCounter, ABumpWakesTheWaiterAndAStopEndsItsWait) {
  ChangeCounter changes;
  std::stop_source stop;
  auto wait = [&] {
    return std::async(std::launch::async, [&, seen = changes.count()] { return changes.wait_past(seen, stop.get_token()); });
  };
  auto woken = wait();
  EXPECT_EQ(woken.wait_for(20ms), std::future_status::timeout) << "nothing changed yet";
  changes.bump();
  ASSERT_EQ(woken.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(woken.get());

  auto stopped = wait();
  stop.request_stop();
  ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(stopped.get());
}

}  // namespace
}  // namespace quillomar::base
