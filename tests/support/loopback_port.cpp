// SPDX-License-Identifier: MIT
#include "support/loopback_port.h"

#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quillomar::testing {
namespace {

// Gives tests a TCP port whose behaviour they choose after construction. The constructor only
// binds, so connections are refused until accept_connections() starts a thread in serve(), or
// go_silent() fills the queue with a connection nobody accepts. The server thread and the test
// share stop_ and accepted_ as atomics and ended_ under mutex_. The destructor joins the thread
// before closing the listening socket.
[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

socklen_t make_address(const std::string& host, std::uint16_t port, sockaddr_storage& storage) {
  std::memset(&storage, 0, sizeof(storage));
  auto* in = reinterpret_cast<sockaddr_in*>(&storage);
  if (inet_pton(AF_INET, host.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    return sizeof(sockaddr_in);
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET6, host.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    return sizeof(sockaddr_in6);
  }
  // inet_pton returns 0 for malformed text without setting errno, so a code is set here for fail()
  // to report.
  errno = EINVAL;
  fail("not a literal address: " + host);
}

}  // namespace

LoopbackPort::LoopbackPort(const std::string& host, std::uint16_t port) : host_(host) {
  sockaddr_storage storage;
  socklen_t length = make_address(host, port, storage);
  fd_ = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) fail("socket");
  if (bind(fd_, reinterpret_cast<sockaddr*>(&storage), length) < 0) {
    close(fd_);
    fail("bind " + host);
  }
  // getsockname reads length as the buffer's capacity, so it goes back to the full size. For port
  // 0 this call is how the kernel's choice reaches port_.
  length = sizeof(storage);
  getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length);
  port_ = ntohs(storage.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                             : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

LoopbackPort::~LoopbackPort() {
  // serve() checks stop_ between polls of 20 ms, so the join is short; fd_ must stay open until
  // then because the thread polls it.
  stop_ = true;
  if (server_.joinable()) server_.join();
  if (filler_ >= 0) close(filler_);
  close(fd_);
}

std::string LoopbackPort::address() const {
  // Only an IPv6 literal contains a colon: "::1" with port 8080 becomes "[::1]:8080".
  std::string host = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
  return host + ":" + std::to_string(port_);
}

void LoopbackPort::accept_connections() {
  if (server_.joinable()) return;
  if (listen(fd_, 16) < 0) fail("listen");
  server_ = std::thread([this] { serve(); });
}

void LoopbackPort::go_silent() {
  if (listen(fd_, 0) < 0) fail("listen");
  sockaddr_storage storage;
  socklen_t length = make_address(host_, port_, storage);
  filler_ = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The kernel completes this connection without an accept, and filler_ keeps its place in the
  // queue taken until the destructor.
  if (filler_ < 0 || connect(filler_, reinterpret_cast<sockaddr*>(&storage), length) < 0) fail("connect filler");
}

void LoopbackPort::serve() {
  while (!stop_) {
    pollfd listening{fd_, POLLIN, 0};
    if (poll(&listening, 1, 20) <= 0) continue;
    int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ++accepted_;
    Connection seen;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!stop_ && std::chrono::steady_clock::now() < give_up) {
      pollfd reading{connection, POLLIN, 0};
      if (poll(&reading, 1, 20) <= 0) continue;
      char buffer[256];
      ssize_t n = read(connection, buffer, sizeof(buffer));
      if (n <= 0) {
        // read gives 0 for an orderly close and -1 for an error such as a reset; only the first
        // counts as closed by the peer.
        seen.closed_by_peer = n == 0;
        break;
      }
      seen.bytes_received += static_cast<std::size_t>(n);
    }
    close(connection);
    std::lock_guard lock(mutex_);
    ended_.push_back(seen);
  }
}

bool LoopbackPort::wait_for_accepted(std::size_t count, std::chrono::milliseconds timeout) const {
  return wait_until([&] { return accepted_.load() >= count; }, timeout);
}

std::vector<LoopbackPort::Connection> LoopbackPort::wait_for_ended(std::size_t count,
                                                                   std::chrono::milliseconds timeout) const {
  wait_until(
      [&] {
        std::lock_guard lock(mutex_);
        return ended_.size() >= count;
      },
      timeout);
  // The result of the wait is not passed on: after a timeout the list is shorter than count, so
  // callers check its size.
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace quillomar::testing
