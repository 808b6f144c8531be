// SPDX-License-Identifier: MIT
#include "base/threads.h"

#include <string>
#include <system_error>
#include <thread>

#include "base/fatal.h"

namespace quillomar::base {

void spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    fatal(std::string("failed to spawn thread: ") + error.what());
  }
}

}  // namespace quillomar::base
