// SPDX-License-Identifier: MIT
// The bare process of the second-launch benchmark: connects to 127.0.0.1:45981, writes the five
// wake-up bytes, closes and exits 0 (1 when it could not connect). Nothing else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int main() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(45981);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
  (void)send(fd, "SHOW\n", 5, MSG_NOSIGNAL);
  close(fd);
  return 0;
}
