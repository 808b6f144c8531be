// SPDX-License-Identifier: MIT
#include "single_instance/socket_owner.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdint>
#include <fstream>
#include <optional>

namespace quillomar::single_instance {
namespace {

// Finds which user owns a TCP socket by scanning a text table for the first matching row and
// comparing its uid with the caller's. Each query reads the table afresh, so an answer holds only
// for that moment. A table that cannot be opened gives NoTable, while no match gives Unlisted.
constexpr unsigned kListenState = 0x0A;

struct Row {
  std::uint32_t local_address = 0;  // as the kernel stores it (network order), printed in hex
  unsigned local_port = 0;
  std::uint32_t remote_address = 0;
  unsigned remote_port = 0;
  unsigned state = 0;
  uid_t uid = 0;
  unsigned long inode = 0;
};

// One row: "sl: LLLLLLLL:PPPP RRRRRRRR:PPPP ST TX:RX TR:WHEN RETR UID TIMEOUT INODE ...".
std::optional<Row> parse_row(const std::string& line) {
  Row row;
  unsigned long uid = 0;
  unsigned slot = 0;
  // Starred fields are skipped and not counted, hence 8. Ports are printed in host order, so 45981
  // appears as B39D, but an address is the raw network-order word and compares directly with
  // s_addr.
  if (std::sscanf(line.c_str(), " %u: %8x:%4x %8x:%4x %2x %*x:%*x %*x:%*x %*x %lu %*d %lu", &slot, &row.local_address,
                  &row.local_port, &row.remote_address, &row.remote_port, &row.state, &uid, &row.inode) != 8) {
    return std::nullopt;
  }
  row.uid = static_cast<uid_t>(uid);
  return row;
}

template <typename Match>
std::optional<Row> find_row(std::ifstream& in, Match match) {
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    if (auto row = parse_row(line); row && match(*row)) return row;
  }
  return std::nullopt;
}

bool same_end(std::uint32_t address, unsigned port, const sockaddr_in& end) {
  return address == end.sin_addr.s_addr && port == ntohs(end.sin_port);
}

Ownership ownership_of(const std::optional<Row>& row, uid_t me) {
  // Inode 0 means no open socket stands behind the row, as in TIME_WAIT, so its uid does not tell
  // the owner.
  if (!row || row->inode == 0) return Ownership::Unlisted;
  return row->uid == me ? Ownership::Mine : Ownership::Others;
}

}  // namespace

Ownership listener_ownership(const sockaddr_in& address, uid_t me, const std::string& table) {
  std::ifstream in(table);
  if (!in) return Ownership::NoTable;
  return ownership_of(find_row(in, [&](const Row& r) {
                        // A listener on all addresses also holds the port for this one.
                        return r.state == kListenState && r.local_port == ntohs(address.sin_port) &&
                               (r.local_address == address.sin_addr.s_addr || r.local_address == htonl(INADDR_ANY));
                      }),
                      me);
}

// A loopback connection has two rows with the ends swapped; local selects the socket whose owner
// is wanted.
Ownership connection_ownership(const sockaddr_in& local, const sockaddr_in& remote, uid_t me, const std::string& table) {
  std::ifstream in(table);
  if (!in) return Ownership::NoTable;
  return ownership_of(find_row(in, [&](const Row& r) {
                        return r.state != kListenState && same_end(r.local_address, r.local_port, local) &&
                               same_end(r.remote_address, r.remote_port, remote);
                      }),
                      me);
}

}  // namespace quillomar::single_instance
