// SPDX-License-Identifier: MIT
#include "base/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace quillomar::base {

// Gathers short reads into one buffer, since a single read may return less than was asked for.
ReadOutcome read_up_to(int fd, void* buffer, std::size_t limit) {
  ReadOutcome outcome;
  auto* into = static_cast<char*>(buffer);
  while (outcome.bytes < limit) {
    const ssize_t n = ::read(fd, into + outcome.bytes, limit - outcome.bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) outcome.failed = true;
    // Zero is the end of the file and leaves failed false; bytes read before a failure still
    // count.
    if (n <= 0) break;
    outcome.bytes += static_cast<std::size_t>(n);
  }
  return outcome;
}

}  // namespace quillomar::base
