// SPDX-License-Identifier: MIT
#include "single_instance/socket_diagnostics.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace quillomar::single_instance {
namespace {

// The kernel answers within the send; this only bounds a kernel that never does.
constexpr int kAnswerLimitMs = 100;

struct Request {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

Request tcp_request(std::uint16_t flags, std::uint32_t states) {
  Request request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST | flags;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = states;
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

// Sends request and reads the kernel's first answer into buffer; its length, or -1.
ssize_t ask(int fd, const Request& request, char* buffer, std::size_t size) {
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) {
    return -1;
  }
  pollfd watched{fd, POLLIN, 0};
  int ready = 0;
  while ((ready = poll(&watched, 1, kAnswerLimitMs)) < 0 && errno == EINTR) {
  }
  if (ready <= 0) return -1;
  return recv(fd, buffer, size, MSG_DONTWAIT);
}

// The error a netlink answer carries (0 for none), or nothing when it is no error message.
bool error_of(const nlmsghdr* message, int& error) {
  if (message->nlmsg_type != NLMSG_ERROR) return false;
  if (message->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) {
    error = EPROTO;
    return true;
  }
  error = -static_cast<const nlmsgerr*>(NLMSG_DATA(message))->error;
  return true;
}

// Whether the kernel has TCP diagnostics at all: "not found" means the same for a missing socket
// and for missing diagnostics, so a dump of no states tells the two apart (it walks nothing).
bool has_tcp_diagnostics(int fd) {
  alignas(nlmsghdr) char buffer[512];
  const ssize_t got = ask(fd, tcp_request(NLM_F_DUMP, 0), buffer, sizeof buffer);
  if (got < ssize_t(sizeof(nlmsghdr))) return false;
  const auto* message = reinterpret_cast<const nlmsghdr*>(buffer);
  int error = 0;
  return message->nlmsg_type == NLMSG_DONE || (error_of(message, error) && error == 0);
}

}  // namespace

Diagnosis diagnose_tcp_socket(const sockaddr_in& local, const sockaddr_in& remote) {
  base::UniqueFd fd(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd.valid()) return {};
  Request request = tcp_request(0, ~0U);
  request.body.id.idiag_sport = local.sin_port;
  request.body.id.idiag_src[0] = local.sin_addr.s_addr;
  request.body.id.idiag_dport = remote.sin_port;
  request.body.id.idiag_dst[0] = remote.sin_addr.s_addr;

  alignas(nlmsghdr) char buffer[1024];
  const ssize_t got = ask(fd.get(), request, buffer, sizeof buffer);
  if (got < ssize_t(sizeof(nlmsghdr))) return {};
  const auto* message = reinterpret_cast<const nlmsghdr*>(buffer);
  if (!NLMSG_OK(message, std::size_t(got))) return {};
  if (int error = 0; error_of(message, error)) {
    if (error == ENOENT && has_tcp_diagnostics(fd.get())) return {Diagnosis::Answer::NotFound, {}};
    return {};
  }
  if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY || message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
    return {};
  }
  const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
  DiagnosedSocket socket;
  socket.state = found->idiag_state;
  socket.local_port = ntohs(found->id.idiag_sport);
  socket.remote_port = ntohs(found->id.idiag_dport);
  socket.uid = found->idiag_uid;
  socket.inode = found->idiag_inode;
  return {Diagnosis::Answer::Found, socket};
}

}  // namespace quillomar::single_instance
