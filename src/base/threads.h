// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <stop_token>
#include <thread>

namespace quillomar::base {

// Starts body on a new detached thread with the default stack size. A thread that cannot be
// created is fatal: "failed to spawn thread" and the system's reason.
void spawn_detached(std::function<void()> body);

// A thread with one owner: destroying the owner asks the thread to stop (through the stop token
// its body receives) and waits for it to end, so the thread never outlives what it uses. The body
// decides how soon it answers a stop; it should wake from every wait it blocks in.
class StoppableThread {
 public:
  StoppableThread() = default;
  // Starts body on a new thread with the default stack size. A thread that cannot be created is
  // fatal: "failed to spawn thread" and the system's reason.
  explicit StoppableThread(std::function<void(std::stop_token)> body);
  // Stops and joins the thread. Destroyed on its own thread (its body let go of the last
  // reference to its owner), it is asked to stop and left to end by itself instead.
  ~StoppableThread();

  StoppableThread(StoppableThread&&) noexcept = default;
  StoppableThread& operator=(StoppableThread&&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace quillomar::base
