// SPDX-License-Identifier: MIT
// Real TCP sockets on 127.0.0.1 for unit tests: free ports, listeners, clients, and waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quillomar::testing {

// Owns one file descriptor and closes it.
class ScopedFd {
 public:
  ScopedFd() = default;
  explicit ScopedFd(int fd) : fd_(fd) {}
  ScopedFd(ScopedFd&& other) noexcept : fd_(other.release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept;
  ~ScopedFd();

  int get() const { return fd_; }
  int release();
  void reset();
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A loopback port that was free a moment ago (bound to port 0, then released).
std::uint16_t free_loopback_port();
// "127.0.0.1:<port>".
std::string loopback_address(std::uint16_t port);

// A socket bound to 127.0.0.1:port without address reuse; listening with backlog when given.
ScopedFd bind_loopback(std::uint16_t port, std::optional<int> backlog);

// A blocking client connected to 127.0.0.1:port, or an empty ScopedFd (errno set).
ScopedFd connect_loopback(std::uint16_t port);
// Writes all of text; answers whether it could.
bool send_all(int fd, const std::string& text);
// Reads until end of stream, an error or the limit; answers what arrived.
std::string read_until_closed(int fd, std::chrono::milliseconds limit);
// Accepts one pending connection within the limit, or an empty ScopedFd.
ScopedFd accept_within(int listening, std::chrono::milliseconds limit);

// Whether a socket of this process's network namespace listens on 127.0.0.1:port.
bool is_listening(std::uint16_t port);

// Polls condition every few milliseconds until it holds or the limit passes; answers its last value.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The number of threads of this process.
int thread_count();

}  // namespace quillomar::testing
