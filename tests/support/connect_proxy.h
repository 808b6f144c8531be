// SPDX-License-Identifier: MIT
// An HTTP proxy on a loopback port that takes CONNECT requests and tunnels each of them to one
// loopback address, whatever host the request names, so tests can stand a named platform behind
// it without a name lookup.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillomar::testing {

class ConnectProxy {
 public:
  // Tunnels to upstream ("a.b.c.d:port"), answering 200 once connected there and 502 when not;
  // with a refusal status (for example 407) it answers that to every request and tunnels nothing.
  explicit ConnectProxy(std::string upstream, int refusal_status = 0);
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  std::uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The request lines received so far ("CONNECT host:port HTTP/1.1").
  std::vector<std::string> requests() const;

 private:
  void serve();
  void handle(int client);

  std::string upstream_;
  int refusal_status_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread server_;
};

}  // namespace quillomar::testing
