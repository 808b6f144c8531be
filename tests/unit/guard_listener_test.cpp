// SPDX-License-Identifier: MIT
#include "single_instance/guard_listener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include "support/fake_shell.h"
#include "support/loopback.h"
#include "support/manual_clock.h"
#include "support/scoped_env.h"
#include "single_instance/user_guard.h"

namespace quillomar::single_instance {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Log = std::vector<std::string>;
using testing::connect_loopback;
using testing::FakeShell;
using testing::FakeWindowState;
using testing::ScopedFd;
using testing::wait_until;

// Far longer than anything here should take; only a broken listener waits this long.
constexpr auto kPatience = 5000ms;

Log reveals(int count) {
  Log log;
  for (int i = 0; i < count; ++i) {
    for (const char* request : {"main.unminimize", "main.show", "main.set_focus"}) log.push_back(request);
  }
  return log;
}

class GuardListenerTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  std::uint16_t port = testing::free_loopback_port();
  testing::ManualClock clock;
  // The listener a test started; declared last, so that it is stopped and joined first.
  std::optional<GuardListener> listener;

  void SetUp() override {
    FakeWindowState hidden_and_minimized;
    hidden_and_minimized.visible = false;
    hidden_and_minimized.minimized = true;
    hidden_and_minimized.focused = false;
    shell->add_window("main", hidden_and_minimized);
  }

  // Claims the test's port as a starting copy does and serves it, looking owners up in tables.
  bool start(const SocketTables& tables = {}) {
    ClaimedGuard guard = guard_check({testing::loopback_address(port), "", tables}, false);
    if (!guard.port.valid()) return false;
    listener.emplace(shell->handle(), std::move(guard), tables, clock);
    return true;
  }

  bool wait_for_reveals(int count) {
    return wait_until([&] { return shell->log().size() >= reveals(count).size(); }, kPatience);
  }
};

struct ClientRow {
  const char* name;
  std::string payload;
  bool closes_at_once;  // as a launch does: writes, closes and is gone before the copy looks
};

void PrintTo(const ClientRow& row, std::ostream* out) { *out << row.name; }

class GuardListenerClients : public GuardListenerTest, public ::testing::WithParamInterface<ClientRow> {};

TEST_P(GuardListenerClients, EveryConnectionRevealsTheWindowOnceAndIsClosedWithoutAReply) {
  ASSERT_TRUE(start());
  auto client = connect_loopback(port);
  ASSERT_TRUE(client);
  ASSERT_TRUE(testing::send_all(client.get(), GetParam().payload));
  if (GetParam().closes_at_once) {
    client.reset();
  } else {
    // The listener sends nothing and closes (a reset when bytes stay unread is a close too).
    EXPECT_EQ(testing::read_until_closed(client.get(), kPatience), "");
  }
  ASSERT_TRUE(wait_for_reveals(1));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shell->log(), reveals(1));
  auto state = shell->window_state("main");
  EXPECT_TRUE(state.visible);
  EXPECT_FALSE(state.minimized);
  EXPECT_TRUE(state.focused);
}

const std::string kBinary("\x00\xff\x01SHOW\n\x80\x7f\x00\x00", 13);

INSTANTIATE_TEST_SUITE_P(Rows, GuardListenerClients,
                         ::testing::Values(ClientRow{"WakeUpMessage", "SHOW\n", false},
                                           ClientRow{"NothingSent", "", false},
                                           ClientRow{"OtherText", "hello there", false},
                                           ClientRow{"MoreThanSixteenBytes", std::string(4096, 'x'), false},
                                           ClientRow{"WakeUpMessageThenClosed", "SHOW\n", true},
                                           ClientRow{"ConnectedAndClosed", "", true},
                                           ClientRow{"OtherTextThenClosed", "hello there", true},
                                           ClientRow{"SeventeenBytesThenClosed", std::string(17, 'x'), true},
                                           ClientRow{"BinaryThenClosed", kBinary, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuardListenerTest, SilentPeerDoesNotHoldUpALaterWakeUp) {
  ASSERT_TRUE(start());
  auto silent = connect_loopback(port);
  ASSERT_TRUE(silent);
  auto woken_at = Clock::now();
  auto later = connect_loopback(port);
  ASSERT_TRUE(later);
  ASSERT_TRUE(testing::send_all(later.get(), "SHOW\n"));
  ASSERT_TRUE(wait_for_reveals(2));
  // Both connections count: the silent one once its read gives up, the later one right after.
  EXPECT_LT(Clock::now() - woken_at, kWakeUpReadLimit + 1000ms);
  EXPECT_EQ(shell->log(), reveals(2));
  // The listener ended the silent connection itself.
  EXPECT_EQ(testing::read_until_closed(silent.get(), 100ms), "");
  char byte;
  EXPECT_EQ(recv(silent.get(), &byte, 1, MSG_DONTWAIT), 0);
}

TEST_F(GuardListenerTest, ManyConnectionsInARowRevealOnceEachInTurn) {
  ASSERT_TRUE(start());
  constexpr int kConnections = 25;
  // Half stay connected until served, half close at once as a launch does.
  std::vector<ScopedFd> clients;
  for (int i = 0; i < kConnections; ++i) {
    clients.push_back(connect_loopback(port));
    ASSERT_TRUE(clients.back());
    ASSERT_TRUE(testing::send_all(clients.back().get(), "SHOW\n"));
    if (i % 2 == 1) clients.back().reset();
  }
  ASSERT_TRUE(wait_for_reveals(kConnections));
  std::this_thread::sleep_for(50ms);
  // One connection at a time: each reveal's three requests stay together, none is missing.
  EXPECT_EQ(shell->log(), reveals(kConnections));
}

TEST_F(GuardListenerTest, WithoutAMainWindowConnectionsAreClosedAndNothingIsRevealed) {
  shell->remove_window("main");
  ASSERT_TRUE(start());
  auto client = connect_loopback(port);
  ASSERT_TRUE(client);
  ASSERT_TRUE(testing::send_all(client.get(), "SHOW\n"));
  EXPECT_EQ(testing::read_until_closed(client.get(), kPatience), "");
  EXPECT_EQ(shell->log(), Log{});

  // The listener goes on: once the window exists, the next wake-up reveals it.
  FakeWindowState hidden;
  hidden.visible = false;
  shell->add_window("main", hidden);
  auto next = connect_loopback(port);
  ASSERT_TRUE(next);
  ASSERT_TRUE(testing::send_all(next.get(), "SHOW\n"));
  ASSERT_TRUE(wait_for_reveals(1));
  EXPECT_TRUE(shell->window_state("main").visible);
}

TEST_F(GuardListenerTest, WithoutSocketsEndsAtOnce) {
  int threads = testing::thread_count();
  listener.emplace(shell->handle(), ClaimedGuard{}, SocketTables{}, clock);
  EXPECT_TRUE(wait_until([&] { return testing::thread_count() == threads; }, kPatience));
}

// A client socket bound to a port of the test's choosing, so that a socket table can name it
// before it connects.
ScopedFd client_on(std::uint16_t local_port) {
  ScopedFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(local_port);
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return ScopedFd();
  return fd;
}

bool connect_to(const ScopedFd& fd, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A socket table row in the kernel's format for 127.0.0.1:local connected to 127.0.0.1:remote: in
// the IPv4 table, or in the IPv6 one with v4-mapped addresses (a dual-stack client).
std::string table_row(bool ipv6, std::uint16_t local, std::uint16_t remote, uid_t uid, unsigned long inode) {
  const char* address = ipv6 ? "0000000000000000FFFF00000100007F" : "0100007F";
  char row[300];
  std::snprintf(row, sizeof row, "   1: %s:%04X %s:%04X 01 00000000:00000000 00:00000000 00000000 %5u        0 %lu 1 0\n",
                address, local, address, remote, unsigned(uid), inode);
  return row;
}

enum class Listed { Nowhere, Ipv4, Ipv6, NoTables };

struct PeerRow {
  const char* name;
  Listed listed;
  uid_t uid_offset;  // added to this user's uid
  unsigned long inode;
  bool reveals;
};

void PrintTo(const PeerRow& row, std::ostream* out) { *out << row.name; }

class GuardListenerPeers : public GuardListenerTest, public ::testing::WithParamInterface<PeerRow> {};

// Every peer reveals the window but one the socket tables show as a live socket of another user.
TEST_P(GuardListenerPeers, RevealUnlessPositivelyAnotherUsers) {
  testing::TempDir folder;
  SocketTables tables{(folder.path() / "tcp").string(), (folder.path() / "tcp6").string(), false};
  const std::uint16_t client_port = testing::free_loopback_port();
  const std::string heading = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  const auto& row = GetParam();
  const std::string listed = table_row(row.listed == Listed::Ipv6, client_port, port, getuid() + row.uid_offset, row.inode);
  if (row.listed != Listed::NoTables) {
    std::ofstream(tables.ipv4) << heading << (row.listed == Listed::Ipv4 ? listed : std::string());
    std::ofstream(tables.ipv6) << heading << (row.listed == Listed::Ipv6 ? listed : std::string());
  }
  ASSERT_TRUE(start(tables));
  ScopedFd client = client_on(client_port);
  ASSERT_TRUE(client);
  ASSERT_TRUE(connect_to(client, port));
  ASSERT_TRUE(testing::send_all(client.get(), "SHOW\n"));
  EXPECT_EQ(testing::read_until_closed(client.get(), kPatience), "");
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(shell->log(), row.reveals ? reveals(1) : Log{});
}

INSTANTIATE_TEST_SUITE_P(Rows, GuardListenerPeers,
                         ::testing::Values(PeerRow{"ThisUser", Listed::Ipv4, 0, 4242, true},
                                           PeerRow{"AnotherUser", Listed::Ipv4, 1, 4242, false},
                                           PeerRow{"ThisUserDualStack", Listed::Ipv6, 0, 4242, true},
                                           PeerRow{"AnotherUserDualStack", Listed::Ipv6, 1, 4242, false},
                                           PeerRow{"SocketNoProcessHolds", Listed::Ipv4, 1, 0, true},
                                           PeerRow{"NotListed", Listed::Nowhere, 0, 0, true},
                                           PeerRow{"NoTables", Listed::NoTables, 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same with the kernel's own table: a process of another user connecting to this copy.
TEST_F(GuardListenerTest, ConnectionFromAnotherUidIsIgnored) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  ASSERT_TRUE(start());
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    ScopedFd client = connect_loopback(port);
    if (!client || !testing::send_all(client.get(), "SHOW\n")) _exit(3);
    (void)testing::read_until_closed(client.get(), kPatience);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(shell->log(), Log{});
  // This user's wake-up still works.
  auto mine = connect_loopback(port);
  ASSERT_TRUE(testing::send_all(mine.get(), "SHOW\n"));
  EXPECT_TRUE(wait_for_reveals(1));
}

TEST_F(GuardListenerTest, ConnectionOnThePerUserSocketReveals) {
  testing::TempDir folder;
  ClaimedGuard guard;
  UserGuard user = take_user_guard(folder.str());
  ASSERT_EQ(user.state, UserGuard::State::Taken);
  guard.user_socket = std::move(user.socket);
  listener.emplace(shell->handle(), std::move(guard), SocketTables{}, clock);
  base::UniqueFd client = connect_user_guard(folder.str(), 1000ms);
  ASSERT_TRUE(client.valid());
  ASSERT_TRUE(testing::send_all(client.get(), "SHOW\n"));
  EXPECT_TRUE(wait_for_reveals(1));
}

// Destroying the listener ends its thread at once, from wherever it waits, and closes its port.
struct StopRow {
  const char* name;
  bool silent_peer_connected;  // the listener is in its read, which would wait kWakeUpReadLimit
};

void PrintTo(const StopRow& row, std::ostream* out) { *out << row.name; }

class GuardListenerStop : public GuardListenerTest, public ::testing::WithParamInterface<StopRow> {};

TEST_P(GuardListenerStop, EndsTheThreadAtOnceAndClosesThePort) {
  const int threads = testing::thread_count();
  ASSERT_TRUE(start());
  EXPECT_TRUE(wait_until([&] { return testing::thread_count() == threads + 1; }, kPatience));
  ScopedFd silent;
  if (GetParam().silent_peer_connected) {
    silent = connect_loopback(port);
    ASSERT_TRUE(silent);
    std::this_thread::sleep_for(100ms);  // the listener accepts it and begins its read
  }

  const auto stop_began = Clock::now();
  listener.reset();
  EXPECT_LT(Clock::now() - stop_began, std::chrono::milliseconds(kWakeUpReadLimit) / 2) << "the stop waited for the read";

  EXPECT_TRUE(wait_until([&] { return testing::thread_count() == threads; }, kPatience)) << "the thread leaked";
  EXPECT_FALSE(testing::is_listening(port));
  EXPECT_FALSE(connect_loopback(port)) << "a later launch must not reach a stopped listener";
  EXPECT_EQ(shell->log(), Log{}) << "a wake-up cut short by the stop reveals nothing";
}

INSTANTIATE_TEST_SUITE_P(Rows, GuardListenerStop,
                         ::testing::Values(StopRow{"WaitingForAConnection", false},
                                           StopRow{"ReadingASilentPeer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a child process: lets one accept succeed, then makes every further accept fail for lack of
// descriptors, then lets them work again. Exits 0 when the listener neither ended nor spun
// meanwhile (it pauses on its clock after each failed accept, one accept per pause) and served
// both clients.
void accept_errors_then_recovery(std::shared_ptr<FakeShell> shell, std::uint16_t port) {
  testing::ManualClock clock;
  ScopedFd clients[2] = {ScopedFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
                         ScopedFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto wake = [&](const ScopedFd& client) {
    return connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           testing::send_all(client.get(), "SHOW\n");
  };

  GuardListener listener(shell->handle(), guard_check({testing::loopback_address(port), "", {}}, false), SocketTables{},
                         clock);
  if (!testing::is_listening(port)) std::_Exit(2);
  if (!wake(clients[0]) || !wait_until([&] { return shell->log() == reveals(1); }, kPatience)) std::_Exit(3);

  // Every descriptor number from the lowest free one up is refused from here on.
  int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(lowest_free);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(lowest_free);
  setrlimit(RLIMIT_NOFILE, &tight);

  if (!wake(clients[1])) std::_Exit(4);
  // Each failed accept is followed by one pause and nothing else until the pause is over.
  constexpr std::size_t kPauses = 3;
  for (std::size_t pause = 1; pause <= kPauses; ++pause) {
    if (!clock.wait_for_sleep(pause, kPatience)) std::_Exit(5);
    std::this_thread::sleep_for(20ms);
    if (clock.sleeps() != pause) std::_Exit(6);  // 6: the listener spun on the error
    if (pause < kPauses) clock.advance(kAcceptErrorPause);
  }
  if (shell->log() != reveals(1)) std::_Exit(7);

  // The accept after the last pause finds descriptors again.
  setrlimit(RLIMIT_NOFILE, &saved);
  clock.advance(kAcceptErrorPause);
  if (!wait_until([&] { return shell->log() == reveals(2); }, kPatience)) std::_Exit(8);
  std::_Exit(0);
}

TEST_F(GuardListenerTest, AcceptErrorsNeitherEndNorSpinTheLoop) {
  EXPECT_EXIT(accept_errors_then_recovery(shell, port), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillomar::single_instance
