// SPDX-License-Identifier: MIT
#include "single_instance/user_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

namespace quillomar::single_instance {
namespace {

constexpr int kListenQueue = 128;
constexpr std::chrono::milliseconds kRetryPause{10};

std::string in_folder(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.back() != '/') path += '/';
  return path + std::string(name);
}

// The socket address of path; nothing when the path does not fit one.
std::optional<sockaddr_un> unix_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

base::UniqueFd unix_socket(int flags) { return base::UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0)); }

}  // namespace

UserGuard take_user_guard(const std::string& folder) {
  UserGuard guard;
  if (folder.empty() || folder.front() != '/') return guard;
  const std::string socket_path = in_folder(folder, kUserSocketName);
  const auto address = unix_address(socket_path);
  if (!address) return guard;
  base::UniqueFd lock(open(in_folder(folder, kUserLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) return guard;
  if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) guard.state = UserGuard::State::HeldByACopy;
    return guard;
  }
  // Under the lock no copy of this user listens on the socket file: whatever is there is stale.
  (void)unlink(socket_path.c_str());
  base::UniqueFd listening = unix_socket(SOCK_NONBLOCK);
  if (!listening.valid() || bind(listening.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      listen(listening.get(), kListenQueue) != 0) {
    return guard;
  }
  guard.state = UserGuard::State::Taken;
  guard.lock = std::move(lock);
  guard.socket = std::move(listening);
  return guard;
}

base::UniqueFd connect_user_guard(const std::string& folder, std::chrono::milliseconds limit) {
  const auto address = unix_address(in_folder(folder, kUserSocketName));
  if (!address) return base::UniqueFd();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Non-blocking: a copy whose listen queue is full must not hold the launch beyond limit.
    base::UniqueFd fd = unix_socket(SOCK_NONBLOCK);
    if (!fd.valid()) return fd;
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) return fd;
    // Refused or not there yet: the copy holding the lock is about to listen. Full: it is busy.
    const bool worth_again = errno == ECONNREFUSED || errno == ENOENT || errno == EINTR || errno == EAGAIN;
    if (!worth_again || std::chrono::steady_clock::now() >= deadline) return base::UniqueFd();
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace quillomar::single_instance
