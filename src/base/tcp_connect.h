// SPDX-License-Identifier: MIT
#pragma once

#include <sys/socket.h>

#include <chrono>

namespace quillomar::base {

// Connects the non-blocking TCP socket fd to address, waiting at most limit for the connection
// to be made; answers whether it was. An interrupted connect goes on in the background, like one
// in progress. A connection that the peer has closed or reset by the time it is seen counts as
// not made.
bool connect_within(int fd, const sockaddr* address, socklen_t length, std::chrono::milliseconds limit);

}  // namespace quillomar::base
