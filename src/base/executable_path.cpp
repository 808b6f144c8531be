// SPDX-License-Identifier: MIT
#include "base/executable_path.h"

#include <unistd.h>

#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace quillomar::base {

// Asks the system for the running program's path, growing the buffer to fit, since neither call
// allocates one itself.
std::optional<std::string> running_executable_path() {
#if defined(__APPLE__)
  uint32_t size = 0;
  // With a size of 0 this call only stores the size needed, terminator included.
  _NSGetExecutablePath(nullptr, &size);
  std::string path(size, '\0');
  if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
#else
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    // readlink cuts silently and adds no terminator, so only a result shorter than the buffer is
    // surely whole: 256 bytes in 256 are read again with 512.
    if (size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
    buffer.resize(buffer.size() * 2);  // possibly cut: try again with more room
  }
#endif
}

}  // namespace quillomar::base
