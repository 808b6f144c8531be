// SPDX-License-Identifier: MIT
// Small helpers over POSIX file descriptors.
#pragma once

#include <cstddef>

namespace quillomar::base {

struct ReadOutcome {
  std::size_t bytes = 0;  // read into the buffer, before the end of the file or a failure
  bool failed = false;    // a read failed (other than by an interruption)
};

// Reads from fd into buffer until limit bytes, the end of the file or a failure, retrying reads
// that a signal interrupted.
ReadOutcome read_up_to(int fd, void* buffer, std::size_t limit);

}  // namespace quillomar::base
