// SPDX-License-Identifier: MIT
#include "single_instance/guard_listener.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/fatal.h"
#include "shell/window_lifecycle.h"
#include "config/settings.h"
#include "single_instance/guard_address.h"

namespace quillomar::single_instance {
namespace {

constexpr int kListenQueue = 128;
constexpr std::size_t kReadSize = 16;
// After an accept error that does not go away by itself (no free descriptor, no buffer memory),
// the listener waits this long before accepting again instead of spinning on the error.
constexpr std::chrono::milliseconds kAcceptErrorPause{50};

// Answers the listening socket, or -1 when it cannot be bound or put to listening.
int bind_listening_socket(const std::string& address) {
  auto endpoint = parse_guard_address(address);
  if (!endpoint) return -1;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  (void)setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*endpoint), sizeof *endpoint) != 0 ||
      listen(fd, kListenQueue) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One wake-up: the read is bounded by kWakeUpReadLimit, whatever it brings is ignored.
void serve_wake_up(int connection, shell::AppHandle& app) {
  timeval limit{static_cast<time_t>(kWakeUpReadLimit.count()), 0};
  (void)setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  char buffer[kReadSize] = {};
  (void)recv(connection, buffer, sizeof buffer, 0);
  if (auto window = app.get_window(config::kMainWindowLabel)) shell::reveal_main_window(*window);
  close(connection);
}

[[noreturn]] void serve_forever(int listening, shell::AppHandle& app) {
  for (;;) {
    int connection = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) {
      serve_wake_up(connection, app);
    } else if (errno != EINTR && errno != ECONNABORTED) {
      std::this_thread::sleep_for(kAcceptErrorPause);
    }
  }
}

}  // namespace

void start_guard_listener(std::shared_ptr<shell::AppHandle> app, std::string address) {
  base::spawn_detached([app = std::move(app), address = std::move(address)]() mutable {
    int listening = bind_listening_socket(address);
    if (listening < 0) {
      app.reset();
      return;
    }
    serve_forever(listening, *app);
  });
}

}  // namespace quillomar::single_instance
