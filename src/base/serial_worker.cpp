// SPDX-License-Identifier: MIT
#include "base/serial_worker.h"

#include <system_error>

#include "base/fatal.h"

namespace quillomar::base {

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_) thread_->join();
}

void SerialWorker::run(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!thread_) {
      try {
        thread_.emplace([this] { serve(); });
      } catch (const std::system_error& error) {
        fatal(std::string("failed to spawn thread: ") + error.what());
      }
    }
  }
  changed_.notify_all();
}

void SerialWorker::wait_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialWorker::serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
    if (jobs_.empty()) return;  // stopping, with nothing left to do
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    job = nullptr;  // what it holds goes before the worker counts as idle
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace quillomar::base
