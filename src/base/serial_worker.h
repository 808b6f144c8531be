// SPDX-License-Identifier: MIT
// Work that blocks (a file's sync to disk) and must not hold the event loop, done on a thread of
// its own, one job after another.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quillomar::base {

// Runs jobs one after another, in the order they were given, on one thread, which starts with the
// first job. Any thread may give jobs. A job must not wait for the worker itself.
class SerialWorker {
 public:
  SerialWorker() = default;
  // Runs the jobs already given, then ends the thread. A thread that cannot be created is fatal.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void run(std::function<void()> job);
  // Blocks until every job given before the call has run: for one that must know they are done
  // (the program about to end, a test looking at the files).
  void wait_idle();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::optional<std::thread> thread_;
};

}  // namespace quillomar::base
