// SPDX-License-Identifier: MIT
#include "single_instance/guard_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

#include "config/settings.h"
#include "shell/window_lifecycle.h"
#include "single_instance/socket_owner.h"

namespace quillomar::single_instance {
namespace {

constexpr std::size_t kReadSize = 16;

using Fd = base::UniqueFd;

// A pipe whose read end becomes readable once stop is requested, so that a thread blocked in
// poll() wakes for it. The byte is written by whichever thread requests the stop.
class StopPipe {
 public:
  // Answers nothing when no pipe can be made.
  static std::optional<StopPipe> open(std::stop_token stop) {
    int ends[2];
    if (pipe(ends) != 0) return std::nullopt;
    for (int end : ends) (void)fcntl(end, F_SETFD, FD_CLOEXEC);
    return std::optional<StopPipe>(std::in_place, Fd(ends[0]), Fd(ends[1]), std::move(stop));
  }
  StopPipe(Fd read_end, Fd write_end, std::stop_token stop)
      : read_end_(std::move(read_end)),
        write_end_(std::move(write_end)),
        on_stop_(std::move(stop), [fd = write_end_.get()] { (void)write(fd, "x", 1); }) {}

  int fd() const { return read_end_.get(); }

 private:
  Fd read_end_;
  Fd write_end_;
  // Declared last: unregistered (waiting for a callback under way) before the ends are closed.
  std::stop_callback<std::function<void()>> on_stop_;
};

enum class Wait { Over, Stopped, Failed };

// Waits until fd is readable, or limit_ms pass (-1: no limit): Over. Stopped when the stop pipe
// became readable first; Failed when poll() itself fails.
Wait wait_readable(int fd, const StopPipe& stop, int limit_ms) {
  pollfd watched[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
  while (poll(watched, 2, limit_ms) < 0) {
    if (errno != EINTR) return Wait::Failed;
  }
  return watched[1].revents != 0 ? Wait::Stopped : Wait::Over;
}

// One wake-up: the read is bounded by kWakeUpReadLimit, whatever it brings is ignored. A stop
// during the read ends the wake-up without revealing.
void serve_wake_up(const Fd& connection, shell::AppHandle& app, const StopPipe& stop) {
  constexpr int kLimitMs = int(std::chrono::milliseconds(kWakeUpReadLimit).count());
  if (wait_readable(connection.get(), stop, kLimitMs) == Wait::Stopped) return;
  char buffer[kReadSize] = {};
  (void)recv(connection.get(), buffer, sizeof buffer, MSG_DONTWAIT);
  if (auto window = app.get_window(config::kMainWindowLabel)) shell::reveal_main_window(*window);
}

// An accept error that the next accept may well meet again.
bool lasting_error(int error) {
  return error != EINTR && error != ECONNABORTED && error != EAGAIN && error != EWOULDBLOCK;
}

// Whether the peer of a connection accepted on the guard port is positively another user's: its
// socket is still open and the socket tables list it with another uid. A peer that is gone (a
// launch writes, closes and exits at once), one the tables do not show in time, or an unreadable
// table counts as this user's: every such connection is a wake-up.
bool peer_is_another_users(int connection, const SocketTables& tables) {
  sockaddr_in local{};
  sockaddr_in peer{};
  socklen_t local_size = sizeof local;
  socklen_t peer_size = sizeof peer;
  if (getsockname(connection, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
      getpeername(connection, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0 || peer.sin_family != AF_INET) {
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kPeerLookupLimit;
  return connection_ownership(peer, local, getuid(), tables, deadline) == Ownership::Others;
}

// Whether the peer of a connection on the per-user socket is a process of this user.
bool unix_peer_is_mine(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

enum class Ready { Port, UserSocket, Stopped, Failed };

Ready wait_for_connection(const ClaimedGuard& guard, const StopPipe& stop) {
  pollfd watched[3] = {{guard.port.get(), POLLIN, 0}, {guard.user_socket.get(), POLLIN, 0}, {stop.fd(), POLLIN, 0}};
  while (poll(watched, 3, -1) < 0) {
    if (errno != EINTR) return Ready::Failed;
  }
  if (watched[2].revents != 0) return Ready::Stopped;
  return watched[0].revents != 0 ? Ready::Port : Ready::UserSocket;
}

struct Served {
  const ClaimedGuard& guard;
  const SocketTables& tables;
  shell::AppHandle& app;
  const StopPipe& stop;
};

// Accepts one connection on listening and serves it when its peer is of this user; answers
// whether the listener should pause for an accept error that persists.
bool accept_one(int listening, bool on_port, const Served& served) {
  Fd connection(accept4(listening, nullptr, nullptr, SOCK_CLOEXEC));
  if (!connection.valid()) return lasting_error(errno);
  const bool mine = on_port ? !peer_is_another_users(connection.get(), served.tables) : unix_peer_is_mine(connection.get());
  if (mine) serve_wake_up(connection, served.app, served.stop);
  return false;
}

void serve_until_stopped(const ClaimedGuard& guard, const SocketTables& tables, shell::AppHandle& app,
                         base::Clock& clock, std::stop_token stop) {
  std::optional<StopPipe> stop_pipe = StopPipe::open(stop);
  if (!stop_pipe) return;
  const Served served{guard, tables, app, *stop_pipe};
  for (;;) {
    bool pause = false;
    switch (wait_for_connection(guard, *stop_pipe)) {
      case Ready::Stopped:
        return;
      case Ready::Failed:
        pause = true;
        break;
      case Ready::Port:
        pause = accept_one(guard.port.get(), true, served);
        break;
      case Ready::UserSocket:
        pause = accept_one(guard.user_socket.get(), false, served);
        break;
    }
    if (pause && !clock.sleep_for(kAcceptErrorPause, stop)) return;
  }
}

}  // namespace

GuardListener::GuardListener(std::shared_ptr<shell::AppHandle> app, ClaimedGuard guard, SocketTables tables,
                             base::Clock& clock)
    : thread_([app = std::move(app), guard = std::make_shared<ClaimedGuard>(std::move(guard)),
               tables = std::move(tables), &clock](std::stop_token stop) mutable {
        if (!guard->port.valid() && !guard->user_socket.valid()) return;
        serve_until_stopped(*guard, tables, *app, clock, std::move(stop));
      }) {}

}  // namespace quillomar::single_instance
