// SPDX-License-Identifier: MIT
#include "single_instance/guard_check.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "config/settings.h"
#include "single_instance/guard_address.h"
#include "single_instance/user_guard.h"
#include "support/loopback.h"
#include "support/scoped_env.h"

namespace quillomar::single_instance {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::bind_loopback;
using testing::free_loopback_port;
using testing::loopback_address;

// Checks on real loopback sockets how a launch claims its guard or gives way to a copy that
// already runs. Table rows test the address parser first; guard_check then meets a port that is
// free, bound but silent, listening, or listed as another user's. It either returns a ClaimedGuard
// or ends the process, so the ending cases run in a child under EXPECT_EXIT. Ownership is read
// from the socket table named in GuardSettings, which lets a written file play a second user. The
// last tests call the per-user guard and the table lookups directly.
struct AddressRow {
  const char* name;
  const char* text;
  bool valid;
  std::uint16_t port;
};

void PrintTo(const AddressRow& row, std::ostream* out) { *out << row.name; }

class GuardAddress : public ::testing::TestWithParam<AddressRow> {};

TEST_P(GuardAddress, ParsesOnlyLiteralIpv4WithAPort) {
  auto parsed = parse_guard_address(GetParam().text);
  ASSERT_EQ(parsed.has_value(), GetParam().valid);
  if (!parsed) return;
  EXPECT_EQ(parsed->sin_family, AF_INET);
  // sockaddr_in keeps the port in network byte order: without ntohs a little-endian host would
  // read 45981 (0xB39D) as 40371 (0x9DB3).
  EXPECT_EQ(ntohs(parsed->sin_port), GetParam().port);
  EXPECT_EQ(ntohl(parsed->sin_addr.s_addr), INADDR_LOOPBACK);
}

// The ports sit on both sides of the 16-bit limit: 65535 passes, while 65536 would wrap to 0 if it
// were narrowed unchecked. The sign and tail rows fail a parser that accepts whatever strtol does.
// BuiltIn ties the configured constant to 45981, so changing that constant means changing this
// row.
INSTANTIATE_TEST_SUITE_P(
    Rows, GuardAddress,
    ::testing::Values(AddressRow{"BuiltIn", config::kInstanceGuardAddress.data(), true, 45981},
                      AddressRow{"HighestPort", "127.0.0.1:65535", true, 65535},
                      AddressRow{"NoPort", "127.0.0.1", false, 0},
                      AddressRow{"EmptyPort", "127.0.0.1:", false, 0},
                      AddressRow{"PortZero", "127.0.0.1:0", false, 0},
                      AddressRow{"PortTooLarge", "127.0.0.1:65536", false, 0},
                      AddressRow{"PortWithSign", "127.0.0.1:+45981", false, 0},
                      AddressRow{"PortWithTail", "127.0.0.1:45981x", false, 0},
                      AddressRow{"HostName", "localhost:45981", false, 0},
                      AddressRow{"Empty", "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

GuardSettings on(const std::string& address, const std::string& user_folder = "", const SocketTables& tables = {}) {
  return {address, user_folder, tables};
}

// Runs the check and answers how long it took to return.
std::chrono::milliseconds time_check(const std::string& address) {
  // Use this just for addresses on which the check returns; on the wake-up path it would end the
  // whole test process.
  auto start = Clock::now();
  (void)guard_check(on(address), false);
  // The cast drops fractions of a millisecond, so 299.9 ms is answered as 299; lower bounds on the
  // result need some slack.
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(GuardCheck, ClaimsTheFreePortAtOnce) {
  const std::uint16_t port = free_loopback_port();
  auto start = Clock::now();
  ClaimedGuard claimed = guard_check(on(loopback_address(port)), false);
  EXPECT_LT(Clock::now() - start, 200ms);
  EXPECT_TRUE(claimed.port.valid());
  EXPECT_TRUE(testing::is_listening(port));
  // The per-user socket is a fallback, left unclaimed when the port itself could be had.
  EXPECT_FALSE(claimed.user_socket.valid());
}

TEST(GuardCheck, ReturnsWithoutThePortWhenItIsBoundButNotListening) {
  std::uint16_t port = free_loopback_port();
  // Without a backlog the socket is bound but does not listen, like a copy caught between its bind
  // and its listen: the port cannot be claimed, and connecting to it is refused.
  auto bound = bind_loopback(port, std::nullopt);
  ASSERT_TRUE(bound);
  auto start = Clock::now();
  ClaimedGuard claimed = guard_check(on(loopback_address(port)), false);
  EXPECT_LT(Clock::now() - start, kStartingCopyWait + 500ms);
  EXPECT_FALSE(claimed.port.valid());
}

TEST(GuardCheck, ReturnsWhenTheAddressIsMalformed) {
  // The short limit also shows that a malformed address is not waited on as a starting copy would
  // be.
  EXPECT_LT(time_check("localhost:45981"), 200ms);
  EXPECT_LT(time_check("127.0.0.1"), 200ms);
}

TEST(GuardCheck, GivesUpAfterItsLimitsWhenConnectionsAreNotAnswered) {
  // A listener whose one queue slot is taken and that never accepts: further SYNs are dropped.
  std::uint16_t port = free_loopback_port();
  auto listening = bind_loopback(port, 0);
  ASSERT_TRUE(listening);
  auto filler = testing::connect_loopback(port);
  ASSERT_TRUE(filler);
  // The connection gives up after its limit and this launch starts on its own; the listener that
  // did not answer is not tried a second time when the bind finds its port taken.
  auto took = time_check(loopback_address(port));
  EXPECT_GE(took, config::kGuardConnectTimeout - 10ms);
  EXPECT_LT(took, config::kGuardConnectTimeout + 1000ms);
}

TEST(GuardCheck, SendsTheWakeUpAndEndsTheProcessWithStatusZeroAtOnce) {
  std::uint16_t port = free_loopback_port();
  auto listening = bind_loopback(port, 8);
  ASSERT_TRUE(listening);
  // In a child process: the check connects to this process's listener, which neither accepts,
  // reads nor closes, and exits silently without waiting for it.
  const auto start = Clock::now();
  EXPECT_EXIT((void)guard_check(on(loopback_address(port)), false), ::testing::ExitedWithCode(0), "^$");
  EXPECT_LT(Clock::now() - start, 1000ms) << "the launch waited for the copy";
  auto connection = testing::accept_within(listening.get(), 2000ms);
  ASSERT_TRUE(connection);
  EXPECT_EQ(testing::read_until_closed(connection.get(), 2000ms), "SHOW\n");
}

TEST(GuardCheck, HiddenLaunchEndsWithoutConnecting) {
  std::uint16_t port = free_loopback_port();
  auto listening = bind_loopback(port, 8);
  ASSERT_TRUE(listening);
  EXPECT_EXIT((void)guard_check(on(loopback_address(port)), true), ::testing::ExitedWithCode(0), "^$");
  // A connection made by the child would already be queued by now, so a short wait is enough to
  // prove there was none.
  EXPECT_FALSE(testing::accept_within(listening.get(), 300ms)) << "a hidden launch must not wake the copy";
}

enum class Stack { Ipv4, DualStackIpv6 };

// Socket tables in which the port's listener belongs to another user: bound to 127.0.0.1 in the
// IPv4 table, or to `::` in the IPv6 one (which takes the IPv4 port too).
SocketTables tables_with_listener_of_another_user(const testing::TempDir& folder, std::uint16_t port, Stack stack) {
  SocketTables tables{(folder.path() / "tcp").string(), (folder.path() / "tcp6").string(), false};
  const char* address = stack == Stack::Ipv4 ? "0100007F" : "00000000000000000000000000000000";
  const char* remote = stack == Stack::Ipv4 ? "00000000" : "00000000000000000000000000000000";
  char row[300];
  std::snprintf(row, sizeof row, "   0: %s:%04X %s:0000 0A 00000000:00000000 00:00000000 00000000 %5u        0 777 1 0\n",
                address, port, remote, unsigned(getuid() + 1));
  const char* heading = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  std::ofstream(tables.ipv4) << heading << (stack == Stack::Ipv4 ? row : "");
  std::ofstream(tables.ipv6) << heading << (stack == Stack::DualStackIpv6 ? row : "");
  return tables;
}

struct OtherUserRow {
  const char* name;
  bool hidden;
  Stack stack;
};

class GuardCheckOtherUsersPort : public ::testing::TestWithParam<OtherUserRow> {};

// Another user's copy holds the port: it is never connected to, and this launch gets a copy of
// its own, guarded per user.
TEST_P(GuardCheckOtherUsersPort, IsLeftAloneAndThisUserGetsACopy) {
  std::uint16_t port = free_loopback_port();
  auto listening = bind_loopback(port, 8);
  ASSERT_TRUE(listening);
  testing::TempDir runtime;
  const SocketTables tables = tables_with_listener_of_another_user(runtime, port, GetParam().stack);
  ClaimedGuard claimed = guard_check(on(loopback_address(port), runtime.str(), tables), GetParam().hidden);
  EXPECT_FALSE(claimed.port.valid());
  EXPECT_TRUE(claimed.user_socket.valid());
  EXPECT_TRUE(claimed.user_lock.valid());
  EXPECT_FALSE(testing::accept_within(listening.get(), 300ms)) << "the other user's copy was woken";

  // A later launch of this user finds this copy through the per-user guard and wakes it, unless
  // hidden, and ends at once: it does not wait for this copy to read or close.
  const auto start = Clock::now();
  EXPECT_EXIT((void)guard_check(on(loopback_address(port), runtime.str(), tables), GetParam().hidden),
              ::testing::ExitedWithCode(0), "^$");
  EXPECT_LT(Clock::now() - start, 1000ms) << "the launch waited for the copy";
  auto woken = testing::accept_within(claimed.user_socket.get(), 300ms);
  EXPECT_EQ(bool(woken), !GetParam().hidden);
  if (woken) {
    EXPECT_EQ(testing::read_until_closed(woken.get(), 2000ms), "SHOW\n");
  }
  EXPECT_FALSE(testing::accept_within(listening.get(), 100ms));
}

INSTANTIATE_TEST_SUITE_P(Rows, GuardCheckOtherUsersPort,
                         ::testing::Values(OtherUserRow{"Launch", false, Stack::Ipv4},
                                           OtherUserRow{"HiddenLaunch", true, Stack::Ipv4},
                                           OtherUserRow{"LaunchBesideDualStack", false, Stack::DualStackIpv6},
                                           OtherUserRow{"HiddenLaunchBesideDualStack", true, Stack::DualStackIpv6}),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy that runs on the per-user guard (the port was another user's when it started) stays the
// one copy once the port is free again: a later launch does not claim the port and start a second.
TEST(GuardCheck, ACopyOnThePerUserGuardIsFoundAfterThePortIsFreed) {
  std::uint16_t port = free_loopback_port();
  testing::TempDir runtime;
  ClaimedGuard claimed;
  {
    auto others = bind_loopback(port, 8);
    ASSERT_TRUE(others);
    claimed = guard_check(on(loopback_address(port), runtime.str(),
                             tables_with_listener_of_another_user(runtime, port, Stack::Ipv4)),
                          false);
    ASSERT_FALSE(claimed.port.valid());
    ASSERT_TRUE(claimed.user_socket.valid());
  }
  EXPECT_EXIT((void)guard_check(on(loopback_address(port), runtime.str()), false), ::testing::ExitedWithCode(0), "^$");
  auto woken = testing::accept_within(claimed.user_socket.get(), 300ms);
  ASSERT_TRUE(woken);
  EXPECT_EQ(testing::read_until_closed(woken.get(), 2000ms), "SHOW\n");
  EXPECT_FALSE(testing::is_listening(port)) << "the later launch claimed the port";
}

// In a child process running as another user: listens on port (on 127.0.0.1, or dual-stack on
// [::]), writes 'r' to report once it listens and 'c' for every connection it accepts.
[[noreturn]] void listen_as_another_user(std::uint16_t port, Stack stack, int report) {
  if (setgid(65534) != 0 || setuid(65534) != 0) std::_Exit(2);
  int fd = -1;
  if (stack == Stack::Ipv4) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = *parse_guard_address(loopback_address(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::_Exit(3);
  } else {
    fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int off = 0;
    (void)setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(port);
    any.sin6_addr = in6addr_any;
    if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) std::_Exit(3);
  }
  if (listen(fd, 8) != 0 || write(report, "r", 1) != 1) std::_Exit(4);
  for (;;) {
    if (accept(fd, nullptr, nullptr) >= 0 && write(report, "c", 1) != 1) std::_Exit(5);
  }
}

class GuardCheckOtherUsersRealListener : public ::testing::TestWithParam<OtherUserRow> {};

// The same with the kernel's own answers: a process of another user listens on the port.
TEST_P(GuardCheckOtherUsersRealListener, IsNeverConnectedTo) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  const std::uint16_t port = free_loopback_port();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t other = fork();
  if (other == 0) listen_as_another_user(port, GetParam().stack, report[1]);
  close(report[1]);
  testing::ScopedFd from_other(report[0]);
  char byte = 0;
  ASSERT_EQ(read(from_other.get(), &byte, 1), 1);
  ASSERT_EQ(byte, 'r');

  testing::TempDir runtime;
  // 7: the check returned with a copy of this user's own, on the per-user guard alone.
  EXPECT_EXIT(
      {
        ClaimedGuard claimed = guard_check(on(loopback_address(port), runtime.str()), GetParam().hidden);
        std::_Exit(!claimed.port.valid() && claimed.user_socket.valid() ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
  pollfd watched{from_other.get(), POLLIN, 0};
  EXPECT_EQ(poll(&watched, 1, 200), 0) << "the other user's listener was connected to";
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, GuardCheckOtherUsersRealListener,
                         ::testing::Values(OtherUserRow{"Ipv4", false, Stack::Ipv4},
                                           OtherUserRow{"DualStackIpv6", false, Stack::DualStackIpv6},
                                           OtherUserRow{"HiddenBesideDualStackIpv6", true, Stack::DualStackIpv6}),
                         [](const auto& info) { return std::string(info.param.name); });

// A copy on the per-user guard that is busy (its listen queue full, as behind a flood of launches)
// does not hold a launch: it gives up on the connection after kStartingCopyWait and ends all the
// same, for a copy of this user runs.
TEST(GuardCheck, ALaunchEndsWhenThePerUserCopysQueueIsFull) {
  testing::TempDir runtime;
  UserGuard copy = take_user_guard(runtime.str());
  ASSERT_EQ(copy.state, UserGuard::State::Taken);
  std::vector<base::UniqueFd> queued;
  for (int i = 0; i < 1000; ++i) {
    base::UniqueFd client = connect_user_guard(runtime.str(), 0ms);
    if (!client.valid()) break;
    queued.push_back(std::move(client));
  }
  ASSERT_LT(queued.size(), 1000u) << "the queue never filled";
  const auto start = Clock::now();
  EXPECT_EXIT((void)guard_check(on(loopback_address(free_loopback_port()), runtime.str()), false),
              ::testing::ExitedWithCode(0), "^$");
  EXPECT_LT(Clock::now() - start, kStartingCopyWait + 1000ms);
}

TEST(UserGuard, OneHolderAtATimeAndAStaleSocketFileIsReplaced) {
  testing::TempDir runtime;
  // A socket file left by a copy that died.
  { UserGuard dead = take_user_guard(runtime.str()); ASSERT_EQ(dead.state, UserGuard::State::Taken); }
  // The earlier holder's descriptors closed with its scope, but a Unix socket's file outlives its
  // descriptor and bind refuses an existing path, so Taken means that the leftover did not block
  // the claim.
  UserGuard first = take_user_guard(runtime.str());
  ASSERT_EQ(first.state, UserGuard::State::Taken);
  // The refusal must work within one process too; a POSIX record lock alone would not give it, as
  // a process never conflicts with its own.
  EXPECT_EQ(take_user_guard(runtime.str()).state, UserGuard::State::HeldByACopy);
  EXPECT_TRUE(connect_user_guard(runtime.str(), 100ms).valid());
  EXPECT_EQ(take_user_guard("relative").state, UserGuard::State::Unavailable);
  // A Unix socket path has room for 108 bytes on Linux, so this 201-character folder cannot be
  // used. That is reported apart from HeldByACopy, since no copy is running.
  EXPECT_EQ(take_user_guard("/" + std::string(200, 'x')).state, UserGuard::State::Unavailable);
}

}  // namespace
}  // namespace quillomar::single_instance
