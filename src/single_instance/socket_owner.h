// SPDX-License-Identifier: MIT
// Whose a loopback TCP socket is, read from the kernel's socket table (Linux: /proc/net/tcp, one
// row per IPv4 socket of the network namespace with its addresses, state and owner's uid).
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <string>

namespace quillomar::single_instance {

// Where Linux lists this network namespace's IPv4 TCP sockets.
inline constexpr const char* kSocketTable = "/proc/net/tcp";

enum class Ownership {
  Mine,      // listed, owned by the uid asked about
  Others,    // listed, owned by another uid
  Unlisted,  // the table lists no such socket, or one that no process holds any more (closed,
             // waiting to end: the kernel shows those as root's, with no inode)
  NoTable,   // the table cannot be read (no /proc, not Linux): owners cannot be told apart
};

// Who owns the socket listening on address (or on the wildcard address with its port), as seen
// by the user me.
Ownership listener_ownership(const sockaddr_in& address, uid_t me, const std::string& table = kSocketTable);

// Who owns the socket bound to local and connected to remote, as seen by the user me.
Ownership connection_ownership(const sockaddr_in& local, const sockaddr_in& remote, uid_t me,
                               const std::string& table = kSocketTable);

}  // namespace quillomar::single_instance
