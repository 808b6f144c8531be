// SPDX-License-Identifier: MIT
#include "single_instance/socket_owner.h"
#include "single_instance/guard_address.h"
#include "single_instance/socket_diagnostics.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "support/loopback.h"
#include "support/scoped_env.h"

namespace quillomar::single_instance {
namespace {

// Rows below are the kernel's own text (x86: each 32-bit word of an address printed as the machine
// stores it). 45981 is B39D, 36000 is 8CA0; uid 1000 asks, 1001 is another user.
constexpr uid_t kMe = 1000;

// A table begins with a line of column titles, so a reader must pass over one line before the
// first row. write_tables puts it there even when there are no rows.
constexpr const char* kIpv4Heading =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
constexpr const char* kIpv6Heading =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n";

// Listening sockets.
constexpr const char* kMineOnLoopback =
    "   0: 0100007F:B39D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 71001 1 0 100 0 0 10 0\n";
// The address bytes stand in reverse: 0100007F is 7F 00 00 01, which is 127.0.0.1. The state
// column 0A is 10, a listening socket. Only the uid and the inode differ from kMineOnLoopback, so
// the uid must decide the answer.
constexpr const char* kOthersOnLoopback =
    "   0: 0100007F:B39D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 71002 1 0 100 0 0 10 0\n";
constexpr const char* kOthersOnAnyIpv4 =
    "   0: 00000000:B39D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 71003 1 0 100 0 0 10 0\n";
constexpr const char* kOthersOnOtherPort =
    "   0: 0100007F:B39E 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 71004 1 0 100 0 0 10 0\n";
// 0200007F is 127.0.0.2. The port is the right one, but a listener bound to that address gets
// nothing sent to 127.0.0.1.
constexpr const char* kOthersOnOtherLoopbackAddress =
    "   0: 0200007F:B39D 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 71005 1 0 100 0 0 10 0\n";
// The all-zero IPv6 address is [::]. A dual-stack listener there takes IPv4 connections too,
// although the IPv4 table has no row for it.
constexpr const char* kOthersDualStack =
    "   0: 00000000000000000000000000000000:B39D 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1001        0 72001 1 0 100 0 0 10 0\n";
constexpr const char* kMineDualStack =
    "   0: 00000000000000000000000000000000:B39D 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1000        0 72002 1 0 100 0 0 10 0\n";
constexpr const char* kOthersOnV4MappedLoopback =
    "   0: 0000000000000000FFFF00000100007F:B39D 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1001        0 72003 1 0 100 0 0 10 0\n";
constexpr const char* kOthersOnIpv6LoopbackOnly =
    "   0: 00000000000000000000000001000000:B39D 00000000000000000000000000000000:0000 0A 00000000:00000000 "
    "00:00000000 00000000  1001        0 72004 1 0 100 0 0 10 0\n";

// Connections between 127.0.0.1:36000 (a launch) and 127.0.0.1:45981 (the copy).
constexpr const char* kLaunchOfMine =
    "   1: 0100007F:8CA0 0100007F:B39D 01 00000000:00000000 00:00000000 00000000  1000        0 73001 1 0 20 4 30 10 -1\n";
constexpr const char* kLaunchOfOthers =
    "   1: 0100007F:8CA0 0100007F:B39D 01 00000000:00000000 00:00000000 00000000  1001        0 73002 1 0 20 4 30 10 -1\n";
// State 06 is TIME_WAIT. The uid column reads 0 because no owner is left, so taking it at face
// value would make the row look like another user's.
constexpr const char* kLaunchGone =  // closed, waiting to end: no process, no inode
    "   1: 0100007F:8CA0 0100007F:B39D 06 00000000:00000000 03:00001770 00000000     0        0 0 3 0\n";
// The local end comes first in a row, and here the two ends are swapped against kLaunchOfOthers. A
// lookup that ignored which end is local would take the copy's own socket for the launch.
constexpr const char* kCopysEndOfOthers =  // the accepted end, seen from the copy's side
    "   2: 0100007F:B39D 0100007F:8CA0 01 00000000:00000000 00:00000000 00000000  1001        0 73003 1 0 20 4 30 10 -1\n";
constexpr const char* kDualStackLaunchOfOthers =
    "   1: 0000000000000000FFFF00000100007F:8CA0 0000000000000000FFFF00000100007F:B39D 01 00000000:00000000 "
    "00:00000000 00000000  1001        0 74001 1 0 20 4 30 10 -1\n";
constexpr const char* kNotARow = "garbage that is no row at all\n";

// The tables with the given rows after their headings; nullopt: the file does not exist.
using TableText = std::optional<std::string>;

// An absent text and an empty one differ: nullopt writes no file, though the returned path still
// names it, while "" leaves a file with just the heading. With both files missing the answer is
// NoTable; with headings alone it is Unlisted.
SocketTables write_tables(const testing::TempDir& folder, const TableText& ipv4, const TableText& ipv6) {
  // The false is diagnostics_first: the answers have to come from these files and not from the
  // sockets of the running machine.
  SocketTables tables{(folder.path() / "tcp").string(), (folder.path() / "tcp6").string(), false};
  if (ipv4) std::ofstream(tables.ipv4) << kIpv4Heading << *ipv4;
  if (ipv6) std::ofstream(tables.ipv6) << kIpv6Heading << *ipv6;
  return tables;
}

sockaddr_in loopback(std::uint16_t port) { return *parse_guard_address(testing::loopback_address(port)); }

// Each row already ends in a newline, so none is added. The order given is the order in the file,
// which GoneRowBeforeALiveOne depends on.
std::string joined(std::initializer_list<const char*> rows) {
  std::string text;
  for (const char* row : rows) text += row;
  return text;
}

struct ListenerRow {
  const char* name;
  TableText ipv4;
  TableText ipv6;
  Ownership expected;
};

// gtest finds this overload through the argument's namespace and prints the name in a failure;
// otherwise it would dump the struct's bytes.
void PrintTo(const ListenerRow& row, std::ostream* out) { *out << row.name; }

class ListenerOwnership : public ::testing::TestWithParam<ListenerRow> {};

TEST_P(ListenerOwnership, OfTheGuardPortFromBothTables) {
  testing::TempDir folder;
  const auto& row = GetParam();
  const SocketTables tables = write_tables(folder, row.ipv4, row.ipv6);
  // The uid is the fixed kMe and not getuid(), so the answers do not depend on the account that
  // runs the tests. 45981 is the B39D of the rows.
  EXPECT_EQ(listener_ownership(loopback(45981), kMe, tables), row.expected);
}

// MineOnIpv4OthersOnIpv6 fixes the precedence: a listener of another user outweighs this user's
// own. One table is enough for an answer; NoTable is for when neither exists, as opposed to
// Unlisted, where a table was there but held no match.
INSTANTIATE_TEST_SUITE_P(
    Rows, ListenerOwnership,
    ::testing::Values(
        ListenerRow{"NothingListens", joined({kLaunchOfOthers, kNotARow}), "", Ownership::Unlisted},
        ListenerRow{"MineOnLoopback", kMineOnLoopback, "", Ownership::Mine},
        ListenerRow{"OthersOnLoopback", kOthersOnLoopback, "", Ownership::Others},
        ListenerRow{"OthersOnAnyIpv4Address", kOthersOnAnyIpv4, "", Ownership::Others},
        ListenerRow{"OthersDualStackOnAnyIpv6Address", "", kOthersDualStack, Ownership::Others},
        ListenerRow{"MineDualStack", "", kMineDualStack, Ownership::Mine},
        ListenerRow{"OthersOnV4MappedLoopback", "", kOthersOnV4MappedLoopback, Ownership::Others},
        ListenerRow{"OthersOnIpv6LoopbackOnly", "", kOthersOnIpv6LoopbackOnly, Ownership::Unlisted},
        ListenerRow{"OthersOnAnotherPort", kOthersOnOtherPort, "", Ownership::Unlisted},
        ListenerRow{"OthersOnAnotherLoopbackAddress", kOthersOnOtherLoopbackAddress, "", Ownership::Unlisted},
        ListenerRow{"MineOnIpv4OthersOnIpv6", kMineOnLoopback, kOthersDualStack, Ownership::Others},
        ListenerRow{"OnlyAnIpv4Table", kOthersOnLoopback, std::nullopt, Ownership::Others},
        ListenerRow{"OnlyAnIpv6Table", std::nullopt, kOthersDualStack, Ownership::Others},
        ListenerRow{"NoTables", std::nullopt, std::nullopt, Ownership::NoTable}),
    [](const auto& info) { return std::string(info.param.name); });

struct PeerRow {
  const char* name;
  TableText ipv4;
  TableText ipv6;
  bool out_of_time;  // the deadline has passed before the lookup
  Ownership expected;
};

void PrintTo(const PeerRow& row, std::ostream* out) { *out << row.name; }

class ConnectionOwnership : public ::testing::TestWithParam<PeerRow> {};

// The copy asks about its peer: the socket bound to the launch's end, connected to the copy's port.
TEST_P(ConnectionOwnership, OfTheLaunchsEnd) {
  testing::TempDir folder;
  const auto& row = GetParam();
  const SocketTables tables = write_tables(folder, row.ipv4, row.ipv6);
  // A deadline of this very moment has been reached by the time the lookup compares it with the
  // clock; Deadline::max() stands for no limit.
  const Deadline deadline = row.out_of_time ? std::chrono::steady_clock::now() : Deadline::max();
  // The launch's end goes first, as the local address. The other way round, kCopysEndOfOthers
  // would match and kLaunchOfOthers would not.
  EXPECT_EQ(connection_ownership(loopback(36000), loopback(45981), kMe, tables, deadline), row.expected);
}

// GoneRowBeforeALiveOne shows that a dead row with the same two ends must not stop the search. In
// OutOfTime both tables hold a row of another user, yet the answer is Unlisted: running out of
// time accuses nobody.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConnectionOwnership,
    ::testing::Values(
        PeerRow{"LaunchOfThisUser", kLaunchOfMine, "", false, Ownership::Mine},
        PeerRow{"LaunchOfAnotherUser", joined({kOthersOnLoopback, kLaunchOfOthers}), "", false, Ownership::Others},
        PeerRow{"LaunchGone", kLaunchGone, "", false, Ownership::Unlisted},
        PeerRow{"GoneRowBeforeALiveOne", joined({kLaunchGone, kLaunchOfOthers}), "", false, Ownership::Others},
        PeerRow{"OnlyTheCopysOwnEnd", kCopysEndOfOthers, "", false, Ownership::Unlisted},
        PeerRow{"DualStackLaunchOfAnotherUser", "", kDualStackLaunchOfOthers, false, Ownership::Others},
        PeerRow{"NotListed", joined({kOthersOnLoopback, kNotARow}), "", false, Ownership::Unlisted},
        PeerRow{"OutOfTime", kLaunchOfOthers, kDualStackLaunchOfOthers, true, Ownership::Unlisted},
        PeerRow{"NoIpv6Table", kLaunchOfOthers, std::nullopt, false, Ownership::Others},
        PeerRow{"NoTables", std::nullopt, std::nullopt, false, Ownership::NoTable}),
    [](const auto& info) { return std::string(info.param.name); });

// The kernel's own answers, from its diagnostics and from its text tables, about real sockets.
struct SourceRow {
  const char* name;
  bool diagnostics_first;
};

void PrintTo(const SourceRow& row, std::ostream* out) { *out << row.name; }

class SocketOwnerOfLiveSockets : public ::testing::TestWithParam<SourceRow> {
 protected:
  const SocketTables kernel{"/proc/net/tcp", "/proc/net/tcp6", GetParam().diagnostics_first};
};

sockaddr_in local_end(int fd) {
  sockaddr_in local{};
  socklen_t size = sizeof local;
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size), 0);
  return local;
}

TEST_P(SocketOwnerOfLiveSockets, AnIpv4ConnectionAndItsListener) {
  const std::uint16_t port = testing::free_loopback_port();
  auto listening = testing::bind_loopback(port, 8);
  ASSERT_TRUE(listening);
  auto client = testing::connect_loopback(port);
  ASSERT_TRUE(client);
  const sockaddr_in local = local_end(client.get());
  EXPECT_EQ(connection_ownership(local, loopback(port), getuid(), kernel), Ownership::Mine);
  // Asking as the next uid makes this process's own socket another user's, so no second account is
  // needed.
  EXPECT_EQ(connection_ownership(local, loopback(port), getuid() + 1, kernel), Ownership::Others);
  EXPECT_EQ(listener_ownership(loopback(port), getuid(), kernel), Ownership::Mine);
  EXPECT_EQ(listener_ownership(loopback(port), getuid() + 1, kernel), Ownership::Others);
  EXPECT_EQ(listener_ownership(loopback(testing::free_loopback_port()), getuid() + 1, kernel), Ownership::Unlisted);

  // Closed by this end: no process holds it any more, so it is nobody's.
  client.reset();
  // The address was saved in local before the close, since a closed descriptor can no longer be
  // asked. With a foreign uid, a leftover row that still counted would show up as Others.
  EXPECT_EQ(connection_ownership(local, loopback(port), getuid() + 1, kernel), Ownership::Unlisted);
}

testing::ScopedFd ipv6_socket() { return testing::ScopedFd(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

// A dual-stack listener on [::] and an IPv6 client talking to its v4-mapped address.
TEST_P(SocketOwnerOfLiveSockets, DualStackSockets) {
  const std::uint16_t port = testing::free_loopback_port();
  testing::ScopedFd listening = ipv6_socket();
  ASSERT_TRUE(listening);
  int off = 0;
  // Set explicitly because the default for new sockets is a system setting; with IPV6_V6ONLY on,
  // the listener would take no IPv4 connections.
  ASSERT_EQ(setsockopt(listening.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off), 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_port = htons(port);
  any.sin6_addr = in6addr_any;
  if (bind(listening.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) GTEST_SKIP() << "no IPv6 here";
  ASSERT_EQ(listen(listening.get(), 8), 0);
  EXPECT_EQ(listener_ownership(loopback(port), getuid(), kernel), Ownership::Mine);
  EXPECT_EQ(listener_ownership(loopback(port), getuid() + 1, kernel), Ownership::Others);

  testing::ScopedFd client = ipv6_socket();
  sockaddr_in6 mapped = any;
  ASSERT_EQ(inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
  ASSERT_EQ(connect(client.get(), reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
  sockaddr_in6 local{};
  socklen_t size = sizeof local;
  ASSERT_EQ(getsockname(client.get(), reinterpret_cast<sockaddr*>(&local), &size), 0);
  EXPECT_EQ(connection_ownership(loopback(ntohs(local.sin6_port)), loopback(port), getuid() + 1, kernel),
            Ownership::Others);
}

INSTANTIATE_TEST_SUITE_P(Sources, SocketOwnerOfLiveSockets,
                         ::testing::Values(SourceRow{"Diagnostics", true}, SourceRow{"TextTables", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The diagnostics find the socket a packet would reach: the listener for a connection to its
// address, the connected socket by both its ends, and nothing where nothing is.
TEST(SocketDiagnostics, FindTheListenerAndTheConnectionByTheirEnds) {
  const std::uint16_t port = testing::free_loopback_port();
  auto listening = testing::bind_loopback(port, 8);
  ASSERT_TRUE(listening);
  auto client = testing::connect_loopback(port);
  ASSERT_TRUE(client);
  const sockaddr_in local = local_end(client.get());
  // An unset address and port 0 stand for no remote end, which is what a listening socket has.
  sockaddr_in anyone{};
  anyone.sin_family = AF_INET;

  const Diagnosis listener = diagnose_tcp_socket(loopback(port), anyone);
  ASSERT_EQ(listener.answer, Diagnosis::Answer::Found);
  EXPECT_EQ(listener.socket.state, 10u);
  EXPECT_EQ(listener.socket.local_port, port);
  EXPECT_EQ(listener.socket.uid, getuid());
  // A non-zero inode tells a socket held by a process from a remnant such as kLaunchGone, whose
  // inode is 0.
  EXPECT_NE(listener.socket.inode, 0u);

  const Diagnosis connection = diagnose_tcp_socket(local, loopback(port));
  ASSERT_EQ(connection.answer, Diagnosis::Answer::Found);
  EXPECT_EQ(connection.socket.state, 1u);  // established
  // Ports in the diagnosis are in host byte order, while a sockaddr_in holds network order, hence
  // ntohs.
  EXPECT_EQ(connection.socket.local_port, ntohs(local.sin_port));
  EXPECT_EQ(connection.socket.remote_port, port);
  EXPECT_EQ(connection.socket.uid, getuid());
  EXPECT_NE(connection.socket.inode, 0u);

  EXPECT_EQ(diagnose_tcp_socket(loopback(testing::free_loopback_port()), anyone).answer, Diagnosis::Answer::NotFound);
}

}  // namespace
}  // namespace quillomar::single_instance
