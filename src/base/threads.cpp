// SPDX-License-Identifier: MIT
#include "base/threads.h"

#include <string>
#include <system_error>

#include "base/fatal.h"

namespace quillomar::base {

// Starts threads, either detached or owned by a StoppableThread, and makes a failure to create one
// fatal.
void spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    fatal(std::string("failed to spawn thread: ") + error.what());
  }
}

StoppableThread::StoppableThread(std::function<void(std::stop_token)> body) {
  try {
    thread_ = std::jthread(std::move(body));
  } catch (const std::system_error& error) {
    fatal(std::string("failed to spawn thread: ") + error.what());
  }
}

StoppableThread::~StoppableThread() {
  // Nothing to stop when default-constructed or moved from.
  if (!thread_.joinable()) return;
  thread_.request_stop();
  // A thread cannot join itself, and an exception from join would leave this destructor and end
  // the process.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace quillomar::base
