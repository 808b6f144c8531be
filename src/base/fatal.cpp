// SPDX-License-Identifier: MIT
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

namespace quillomar::base {

// Ends the process on errors it cannot go on from, among them a thread that will not start.
void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  // _Exit runs no destructors or exit handlers and need not flush streams, hence the explicit
  // flushes before it.
  std::_Exit(kFatalExitStatus);
}

void spawn_detached(std::function<void()> body) {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& error) {
    fatal(std::string("failed to spawn thread: ") + error.what());
  }
}

}  // namespace quillomar::base
