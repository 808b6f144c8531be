// SPDX-License-Identifier: MIT
// Whose a loopback TCP socket is, as the kernel's socket tables tell: first its socket
// diagnostics (socket_diagnostics.h), which find the one socket by its ends; where those cannot
// answer, the text tables (Linux: /proc/net/tcp and /proc/net/tcp6, one row per TCP socket of the
// network namespace with its addresses, state, owner's uid and inode). An IPv6 socket may take
// IPv4 traffic (a dual-stack socket on `::`, or one talking to a v4-mapped address,
// ::ffff:127.0.0.1): such a socket is listed in the IPv6 table only, so both tables are read.
//
// Reads the files with plain read() calls into a fixed buffer: memory does not grow with the
// tables. Safe on any thread; no state is kept between calls.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <string>

namespace quillomar::single_instance {

// Where Linux lists this network namespace's TCP sockets.
struct SocketTables {
  std::string ipv4 = "/proc/net/tcp";
  std::string ipv6 = "/proc/net/tcp6";
  // Whether the kernel's socket diagnostics are asked before the files are read. Without them
  // the files alone answer (text in the kernel's format, wherever it comes from).
  bool diagnostics_first = true;
};

enum class Ownership {
  Mine,      // listed, owned by the uid asked about
  Others,    // listed, owned by another uid
  Unlisted,  // no table lists such a socket, or only one that no process holds any more (closed,
             // waiting to end: the kernel shows those with inode 0), or the tables could not be read
             // to the end before the deadline
  NoTable,   // neither table can be read (no /proc, not Linux): owners cannot be told apart
};

using Deadline = std::chrono::steady_clock::time_point;

// Who owns the socket listening on address's port. The diagnostics name the listener that takes a
// connection to address. In the text tables that is one bound to address itself, to 0.0.0.0, or in
// the IPv6 table to `::` (a dual-stack socket, which also takes the IPv4 port unless it is
// IPv6-only; the table does not tell, so it counts), ::ffff:0.0.0.0 or address as a v4-mapped
// address; Others as soon as any such listener is another user's, Mine when they are all me's,
// and both tables are read to the end.
Ownership listener_ownership(const sockaddr_in& address, uid_t me, const SocketTables& tables);

// Who owns the live socket bound to `bound` and connected to `connected_to` (IPv4 ends; in the
// IPv6 table the same ends as v4-mapped addresses), as seen by the user me. Unlisted when the only
// such sockets are ones no process holds any more. Reading the text tables stops at deadline and
// answers Unlisted then; the diagnostics answer within one round trip.
Ownership connection_ownership(const sockaddr_in& bound, const sockaddr_in& connected_to, uid_t me,
                               const SocketTables& tables, Deadline deadline = Deadline::max());

}  // namespace quillomar::single_instance
