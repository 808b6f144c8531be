// SPDX-License-Identifier: MIT
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillomar::base {

void fatal(std::string_view message) {
  std::string line(message);
  line += '\n';
  std::fflush(stdout);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(kFatalExitStatus);
}

}  // namespace quillomar::base
