// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string_view>

namespace quillomar::single_instance {

// Parses a literal IPv4 address with a port, "127.0.0.1:45981", into a socket address. Answers
// nothing for any other form: no name is ever resolved here, and port 0 is refused.
std::optional<sockaddr_in> parse_guard_address(std::string_view text);

}  // namespace quillomar::single_instance
