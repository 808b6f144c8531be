// SPDX-License-Identifier: MIT
#include "single_instance/socket_owner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/unique_fd.h"
#include "single_instance/socket_diagnostics.h"

namespace quillomar::single_instance {
namespace {

// Finds which user owns a TCP socket by scanning a text table for the first matching row and
// comparing its uid with the caller's. Each query reads the table afresh, so an answer holds only
// for that moment. A table that cannot be opened gives NoTable, while no match gives Unlisted.
constexpr unsigned kListenState = 0x0A;

// An address as the tables print it: the kernel's 32-bit words of the IPv6 address, each in hex
// as the machine stores it. An IPv4 row's address is kept as its v4-mapped IPv6 form, so rows of
// both tables compare alike; read back on the machine that printed them, the words equal the
// bytes of in6_addr and in_addr.
using Words = std::array<std::uint32_t, 4>;

Words v4_mapped(std::uint32_t ipv4_network_order) { return {0, 0, htonl(0xFFFF), ipv4_network_order}; }

struct End {
  Words address{};
  unsigned port = 0;
  bool operator==(const End&) const = default;
};

End end_of(const sockaddr_in& address) { return {v4_mapped(address.sin_addr.s_addr), ntohs(address.sin_port)}; }

struct Row {
  End local;
  End remote;
  unsigned state = 0;
  unsigned long uid = 0;
  unsigned long inode = 0;  // 0: no process holds the socket any more
};

enum class Family { V4, V6 };

// The next space-separated field of text, which loses it.
std::string_view next_field(std::string_view& text) {
  const auto start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return text = {};
  text.remove_prefix(start);
  const auto end = std::min(text.find(' '), text.size());
  std::string_view field = text.substr(0, end);
  text.remove_prefix(end);
  return field;
}

std::optional<std::uint32_t> hex_word(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') digit = unsigned(c - '0');
    else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
    else return std::nullopt;
    value = value << 4 | digit;
  }
  return value;
}

std::optional<unsigned long> decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  unsigned long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
  }
  return value;
}

// "0100007F:B39D" (IPv4) or "0000000000000000FFFF00000100007F:B39D" (IPv6).
std::optional<End> parse_end(std::string_view field, Family family) {
  const std::size_t digits = family == Family::V4 ? 8 : 32;
  if (field.size() != digits + 5 || field[digits] != ':') return std::nullopt;
  End end;
  if (family == Family::V4) {
    auto word = hex_word(field.substr(0, 8));
    if (!word) return std::nullopt;
    end.address = v4_mapped(*word);
  } else {
    for (std::size_t i = 0; i < 4; ++i) {
      auto word = hex_word(field.substr(i * 8, 8));
      if (!word) return std::nullopt;
      end.address[i] = *word;
    }
  }
  auto port = hex_word(field.substr(digits + 1));
  if (!port) return std::nullopt;
  end.port = *port;
  return end;
}

// One row: "sl: LOCAL:PORT REMOTE:PORT ST TX:RX TR:WHEN RETRNSMT UID TIMEOUT INODE ..."; nothing
// for the heading or a line of another form.
std::optional<Row> parse_row(std::string_view line, Family family) {
  std::array<std::string_view, 10> fields;
  for (auto& field : fields) field = next_field(line);
  if (fields[0].empty() || fields[0].back() != ':') return std::nullopt;
  auto local = parse_end(fields[1], family);
  auto remote = parse_end(fields[2], family);
  auto state = fields[3].size() == 2 ? hex_word(fields[3]) : std::nullopt;
  auto uid = decimal(fields[7]);
  auto inode = decimal(fields[9]);
  if (!local || !remote || !state || !uid || !inode) return std::nullopt;
  return Row{*local, *remote, *state, *uid, *inode};
}

// A table file read line by line through a fixed buffer. The kernel makes the text as it is read,
// so a long table costs time, never memory.
class TableFile {
 public:
  explicit TableFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

  bool is_open() const { return fd_.valid(); }

  // The next whole line, without its line feed; false at the end of the file or on an error. A
  // line longer than the buffer (none is, in these tables) is skipped.
  bool next_line(std::string_view& line) {
    for (;;) {
      const char* begin = buffer_.data() + start_;
      if (const void* feed = std::memchr(begin, '\n', end_ - start_)) {
        const std::size_t length = std::size_t(static_cast<const char*>(feed) - begin);
        line = std::string_view(begin, length);
        start_ += length + 1;
        return true;
      }
      if (!refill()) return false;
    }
  }

 private:
  bool refill() {
    if (start_ == 0 && end_ == buffer_.size()) end_ = 0;  // an overlong line: dropped
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    for (;;) {
      const ssize_t got = read(fd_.get(), buffer_.data() + end_, buffer_.size() - end_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      end_ += std::size_t(got);
      return true;
    }
  }

  base::UniqueFd fd_;
  std::array<char, 16384> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

enum class Scan { Read, Stopped, OutOfTime, Missing };

// Hands every row of the table at path to visit, until visit answers false (Stopped), the table
// ends (Read) or deadline passes (OutOfTime). Missing when the table cannot be opened.
template <typename Visit>
Scan scan_table(const std::string& path, Family family, Deadline deadline, Visit visit) {
  TableFile table(path);
  if (!table.is_open()) return Scan::Missing;
  std::string_view line;
  for (unsigned count = 0; table.next_line(line); ++count) {
    // The clock is cheap to read, but not free: it is asked every few rows.
    if (count % 16 == 0 && deadline != Deadline::max() && std::chrono::steady_clock::now() >= deadline) {
      return Scan::OutOfTime;
    }
    if (auto row = parse_row(line, family); row && !visit(*row)) return Scan::Stopped;
  }
  return Scan::Read;
}

Ownership owner(const Row& row, uid_t me) { return row.uid == me ? Ownership::Mine : Ownership::Others; }

Ownership owner(const DiagnosedSocket& socket, uid_t me) { return socket.uid == me ? Ownership::Mine : Ownership::Others; }

// What the diagnostics say of the socket a packet from remote to local would reach, when they can
// say anything: the listener on local's port, or the connection between the two ports.
std::optional<Ownership> diagnosed_owner(const sockaddr_in& local, const sockaddr_in& remote, uid_t me) {
  const Diagnosis diagnosis = diagnose_tcp_socket(local, remote);
  switch (diagnosis.answer) {
    case Diagnosis::Answer::Unavailable:
      return std::nullopt;
    case Diagnosis::Answer::NotFound:
      return Ownership::Unlisted;
    case Diagnosis::Answer::Found:
      break;
  }
  const DiagnosedSocket& found = diagnosis.socket;
  const bool wants_listener = remote.sin_port == 0;
  const bool is_listener = found.state == kListenState;
  if (is_listener != wants_listener || found.local_port != ntohs(local.sin_port) ||
      (!wants_listener && found.remote_port != ntohs(remote.sin_port)) || found.inode == 0) {
    return Ownership::Unlisted;
  }
  return owner(found, me);
}

}  // namespace

Ownership listener_ownership(const sockaddr_in& address, uid_t me, const SocketTables& tables) {
  if (tables.diagnostics_first) {
    sockaddr_in anyone{};
    anyone.sin_family = AF_INET;
    if (auto diagnosed = diagnosed_owner(address, anyone, me)) return *diagnosed;
  }
  const Words own = v4_mapped(address.sin_addr.s_addr);
  const Words any_ipv4 = v4_mapped(htonl(INADDR_ANY));
  const Words any_ipv6{};
  const unsigned port = ntohs(address.sin_port);
  bool mine = false;
  bool others = false;
  auto visit = [&](const Row& row) {
    const Words& bound = row.local.address;
    if (row.state == kListenState && row.inode != 0 && row.local.port == port &&
        (bound == own || bound == any_ipv4 || bound == any_ipv6)) {
      (owner(row, me) == Ownership::Mine ? mine : others) = true;
    }
    return true;
  };
  const Scan ipv4 = scan_table(tables.ipv4, Family::V4, Deadline::max(), visit);
  const Scan ipv6 = scan_table(tables.ipv6, Family::V6, Deadline::max(), visit);
  if (others) return Ownership::Others;
  if (mine) return Ownership::Mine;
  return ipv4 == Scan::Missing && ipv6 == Scan::Missing ? Ownership::NoTable : Ownership::Unlisted;
}

Ownership connection_ownership(const sockaddr_in& bound, const sockaddr_in& connected_to, uid_t me,
                               const SocketTables& tables, Deadline deadline) {
  if (tables.diagnostics_first) {
    if (auto diagnosed = diagnosed_owner(bound, connected_to, me)) return *diagnosed;
  }
  const End local = end_of(bound);
  const End remote = end_of(connected_to);
  std::optional<Ownership> found;
  auto visit = [&](const Row& row) {
    if (row.state == kListenState || row.inode == 0 || row.local != local || row.remote != remote) return true;
    found = owner(row, me);
    return false;
  };
  const Scan ipv4 = scan_table(tables.ipv4, Family::V4, deadline, visit);
  if (found) return *found;
  if (ipv4 == Scan::OutOfTime) return Ownership::Unlisted;
  const Scan ipv6 = scan_table(tables.ipv6, Family::V6, deadline, visit);
  if (found) return *found;
  return ipv4 == Scan::Missing && ipv6 == Scan::Missing ? Ownership::NoTable : Ownership::Unlisted;
}

}  // namespace quillomar::single_instance
