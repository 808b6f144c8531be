// SPDX-License-Identifier: MIT
#include "support/connect_proxy.h"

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

// Runs a small CONNECT proxy on a thread of its own. serve accepts a client, and handle reads its
// request head, records the first line, then refuses it or tunnels to the fixed upstream through
// relay. Clients are taken one after another, so a second one waits until the first tunnel ends.
// Waits for connections and data are polls of 20 ms, so that the loops see stop_ soon after the
// destructor sets it.
[[noreturn]] void fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_in ipv4(const std::string& host, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, host.c_str(), &address.sin_addr);
  return address;
}

int connect_upstream(const std::string& upstream) {
  auto colon = upstream.rfind(':');
  sockaddr_in address = ipv4(upstream.substr(0, colon), static_cast<std::uint16_t>(std::stoi(upstream.substr(colon + 1))));
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The caller owns the returned socket and closes it. A failed connect closes it here and gives
  // -1, which handle answers with 502.
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Copies bytes both ways until either side closes or stop is set.
void relay(int a, int b, const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd both[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (poll(both, 2, 20) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Hang-ups and errors go on to the read as well, whose result then ends the tunnel; skipping
      // them would leave the loop spinning on a closed side.
      if (!(both[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(both[i].fd, buffer, sizeof buffer);
      if (n <= 0 || write(both[1 - i].fd, buffer, static_cast<std::size_t>(n)) != n) return;
    }
  }
}

}  // namespace

ConnectProxy::ConnectProxy(std::string upstream, int refusal_status)
    : upstream_(std::move(upstream)), refusal_status_(refusal_status) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) fail("socket");
  // Port 0 lets the kernel choose a free port; getsockname reads it back for port_.
  sockaddr_in address = ipv4("127.0.0.1", 0);
  socklen_t length = sizeof address;
  if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) < 0 || listen(fd_, 16) < 0) fail("bind proxy");
  getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, because serve uses fd_ at once.
  server_ = std::thread([this] { serve(); });
}

ConnectProxy::~ConnectProxy() {
  stop_ = true;
  // Joined before the listening socket is closed, so that serve does not poll a descriptor already
  // closed or reused.
  server_.join();
  close(fd_);
}

std::vector<std::string> ConnectProxy::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ConnectProxy::serve() {
  while (!stop_) {
    pollfd listening{fd_, POLLIN, 0};
    if (poll(&listening, 1, 20) <= 0) continue;
    int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    handle(client);
    close(client);
  }
}

void ConnectProxy::handle(int client) {
  std::string head;
  // The head may come in pieces, so the blank line is looked for in all that has been read.
  while (!stop_ && head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
    pollfd reading{client, POLLIN, 0};
    if (poll(&reading, 1, 20) <= 0) continue;
    char buffer[512];
    ssize_t n = read(client, buffer, sizeof buffer);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is sent, so a test that has its reply finds the line in
    // requests(), for refused requests too.
    requests_.push_back(head.substr(0, head.find("\r\n")));
  }
  auto answer = [client](const std::string& status) {
    std::string line = "HTTP/1.1 " + status + "\r\nContent-Length: 0\r\n\r\n";
    (void)!write(client, line.data(), line.size());
  };
  if (refusal_status_ != 0) return answer(std::to_string(refusal_status_) + " Refused");
  if (!head.starts_with("CONNECT ")) return answer("405 Method Not Allowed");
  int upstream = connect_upstream(upstream_);
  if (upstream < 0) return answer("502 Bad Gateway");
  std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
  if (write(client, established.data(), established.size()) == static_cast<ssize_t>(established.size())) {
    relay(client, upstream, stop_);
  }
  close(upstream);
}

}  // namespace quillomar::testing
