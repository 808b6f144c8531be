// SPDX-License-Identifier: MIT
#include "single_instance/guard_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

#include "config/settings.h"
#include "shell/window_lifecycle.h"
#include "single_instance/guard_address.h"

namespace quillomar::single_instance {
namespace {

constexpr int kListenQueue = 128;
constexpr std::size_t kReadSize = 16;

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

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

// Answers the listening socket, non-blocking (the listener waits in poll(), where a stop can wake
// it), or an invalid Fd when it cannot be bound or put to listening.
Fd bind_listening_socket(const std::string& address) {
  auto endpoint = parse_guard_address(address);
  if (!endpoint) return Fd();
  Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return Fd();
  int on = 1;
  (void)setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&*endpoint), sizeof *endpoint) != 0 ||
      listen(fd.get(), kListenQueue) != 0) {
    return Fd();
  }
  return fd;
}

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

void serve_until_stopped(const Fd& listening, shell::AppHandle& app, base::Clock& clock, std::stop_token stop) {
  std::optional<StopPipe> stop_pipe = StopPipe::open(stop);
  if (!stop_pipe) return;
  for (;;) {
    bool pause = false;
    switch (wait_readable(listening.get(), *stop_pipe, -1)) {
      case Wait::Stopped:
        return;
      case Wait::Failed:
        pause = true;
        break;
      case Wait::Over:
        if (Fd connection(accept4(listening.get(), nullptr, nullptr, SOCK_CLOEXEC)); connection.get() >= 0) {
          serve_wake_up(connection, app, *stop_pipe);
        } else {
          pause = lasting_error(errno);
        }
        break;
    }
    if (pause && !clock.sleep_for(kAcceptErrorPause, stop)) return;
  }
}

}  // namespace

GuardListener::GuardListener(std::shared_ptr<shell::AppHandle> app, std::string address, base::Clock& clock)
    : thread_([app = std::move(app), address = std::move(address), &clock](std::stop_token stop) mutable {
        Fd listening = bind_listening_socket(address);
        if (listening.get() < 0) return;
        serve_until_stopped(listening, *app, clock, std::move(stop));
      }) {}

}  // namespace quillomar::single_instance
