// SPDX-License-Identifier: MIT
// One TCP socket looked up by its ends in the kernel's socket diagnostics (Linux: NETLINK_SOCK_DIAG,
// sock_diag(7)). The kernel finds it the way it finds the socket for an arriving packet, in its
// hash tables, so a lookup costs one netlink round trip however many sockets the machine has;
// reading /proc/net/tcp instead walks every bucket of the kernel's global table (milliseconds).
// Blocking only for that round trip; safe on any thread; nothing is kept between calls.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>

namespace quillomar::single_instance {

struct DiagnosedSocket {
  unsigned state = 0;        // the TCP state (10: listening)
  std::uint16_t local_port = 0;
  std::uint16_t remote_port = 0;
  uid_t uid = 0;
  unsigned long inode = 0;  // 0: no process holds the socket any more (closed, waiting to end)
};

struct Diagnosis {
  enum class Answer {
    Found,
    NotFound,     // the kernel has no such socket
    Unavailable,  // the kernel cannot be asked (no netlink, no TCP diagnostics, no answer)
  };
  Answer answer = Answer::Unavailable;
  DiagnosedSocket socket;  // when Found
};

// The TCP socket that the kernel of this network namespace would hand a packet from `remote` to
// `local` (IPv4 ends): the connected socket bound to local and connected to remote, else the
// listener that takes connections to local, an IPv6 socket included when it takes IPv4 too (a
// dual-stack one on `::`, or one bound to local's v4-mapped address). remote 0.0.0.0:0 asks for the
// listener alone.
Diagnosis diagnose_tcp_socket(const sockaddr_in& local, const sockaddr_in& remote);

}  // namespace quillomar::single_instance
