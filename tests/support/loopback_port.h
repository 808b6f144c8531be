// SPDX-License-Identifier: MIT
// A TCP port on a loopback address that a test turns into a platform that refuses, accepts or
// stays silent, for the reachability probe and everything that uses it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillomar::testing {

class LoopbackPort {
 public:
  // What one accepted connection did before it ended.
  struct Connection {
    std::size_t bytes_received = 0;
    bool closed_by_peer = false;  // false: still open when the server gave up waiting (2 s)
  };

  // Binds host:port (port 0 picks a free one). Bound without listening, the port refuses
  // connections at once. Throws std::system_error when the address cannot be bound.
  explicit LoopbackPort(const std::string& host = "127.0.0.1", std::uint16_t port = 0);
  ~LoopbackPort();
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  std::uint16_t port() const { return port_; }
  // "host:port", with brackets around an IPv6 host.
  std::string address() const;

  // Starts listening and accepting on a thread of its own; each connection is read until the
  // peer closes it and recorded. Once accepting, a further call does nothing.
  void accept_connections();
  // Starts listening with an accept queue of one, fills it with a connection of its own and never
  // accepts: further connection attempts get no answer at all (their SYNs are dropped).
  void go_silent();

  std::size_t accepted() const { return accepted_.load(); }
  // Waits until at least count connections were accepted; false on timeout.
  bool wait_for_accepted(std::size_t count, std::chrono::milliseconds timeout) const;
  // Waits until at least count connections have ended, and answers all that have.
  std::vector<Connection> wait_for_ended(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void serve();

  std::string host_;
  std::uint16_t port_ = 0;
  int fd_ = -1;
  int filler_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> accepted_{0};
  mutable std::mutex mutex_;
  std::vector<Connection> ended_;
  std::thread server_;
};

}  // namespace quillomar::testing
