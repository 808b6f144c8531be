// SPDX-License-Identifier: MIT
// The worker that takes blocking writes off the event loop: jobs run one at a time in the order
// given, from any thread; waiting for it and destroying it leave no job unrun.
#include "base/serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace quillomar::base {
namespace {

TEST(SerialWorker, RunsJobsOneAtATimeInTheOrderGiven) {
  SerialWorker worker;
  std::vector<int> order;  // touched by the worker's thread only, until wait_idle
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 200; ++i) {
    worker.run([&, i] {
      if (running.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  worker.wait_idle();
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
}

TEST(SerialWorker, WaitIdleWaitsForTheJobThatIsRunning) {
  SerialWorker worker;
  std::promise<void> release;
  std::atomic<bool> done{false};
  worker.run([held = release.get_future().share(), &done] {
    held.wait();
    done = true;
  });
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    release.set_value();
  });
  worker.wait_idle();
  EXPECT_TRUE(done);
  releaser.join();
}

TEST(SerialWorker, WaitIdleWithoutJobsReturnsAtOnce) {
  SerialWorker worker;
  worker.wait_idle();
}

TEST(SerialWorker, DestroyingItRunsTheJobsAlreadyGiven) {
  std::atomic<int> ran{0};
  {
    SerialWorker worker;
    std::promise<void> release;
    worker.run([held = release.get_future().share()] { held.wait(); });
    for (int i = 0; i < 10; ++i) worker.run([&] { ++ran; });
    release.set_value();
  }
  EXPECT_EQ(ran, 10);
}

TEST(SerialWorker, JobsFromSeveralThreadsAllRun) {
  SerialWorker worker;
  std::atomic<int> ran{0};
  std::vector<std::thread> givers;
  for (int t = 0; t < 4; ++t) {
    givers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) worker.run([&] { ++ran; });
    });
  }
  for (auto& giver : givers) giver.join();
  worker.wait_idle();
  EXPECT_EQ(ran, 200);
}

}  // namespace
}  // namespace quillomar::base
