// SPDX-License-Identifier: MIT
#include "base/name_lookup.h"

#include <netdb.h>
#include <netinet/in.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillomar::base {
namespace {

// Shared by the caller and the lookup thread, so whichever ends last frees it.
struct Lookup {
  // Guards done and addresses, which the lookup thread writes and the caller reads.
  std::mutex mutex;
  std::condition_variable answered;
  // Tells a finished lookup that found nothing from one still running; addresses is empty in both.
  bool done = false;
  std::vector<SocketAddress> addresses;
};

// Blocks for as long as the system resolver takes, so it runs only on the lookup thread. A failed
// lookup gives an empty list.
std::vector<SocketAddress> resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);

  std::vector<SocketAddress> addresses;
  for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
    SocketAddress address;
    if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
      std::memcpy(&address.storage, entry->ai_addr, sizeof(sockaddr_in));
      // No service name was passed to getaddrinfo, so the port is filled in here, in network byte
      // order.
      reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
      address.length = sizeof(sockaddr_in);
    } else if (entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
      std::memcpy(&address.storage, entry->ai_addr, sizeof(sockaddr_in6));
      reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
      address.length = sizeof(sockaddr_in6);
    } else {
      continue;
    }
    addresses.push_back(address);
  }
  return addresses;
}

}  // namespace

// getaddrinfo takes no time limit, so it runs on a detached thread while the caller waits at most
// limit. An empty result can mean a failed lookup, no usable address, a timeout or no thread.
std::vector<SocketAddress> look_up_within(const std::string& host, std::uint16_t port,
                                          std::chrono::milliseconds limit) {
  auto lookup = std::make_shared<Lookup>();
  try {
    // Captures copies, because the thread may outlive this call and the caller's host string.
    std::thread([lookup, host, port] {
      std::vector<SocketAddress> addresses = resolve(host, port);
      // Taken only after resolve has returned; held during it, the lock would keep the caller from
      // timing out.
      std::lock_guard lock(lookup->mutex);
      lookup->addresses = std::move(addresses);
      lookup->done = true;
      lookup->answered.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return {};
  }
  std::unique_lock lock(lookup->mutex);
  // On a timeout the thread runs on, and its late answer is freed with the last shared pointer.
  if (!lookup->answered.wait_for(lock, limit, [&] { return lookup->done; })) return {};
  // Moving out is sound since the thread does not touch addresses again after setting done.
  return std::move(lookup->addresses);
}

}  // namespace quillomar::base
