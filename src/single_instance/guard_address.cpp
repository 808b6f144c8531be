// SPDX-License-Identifier: MIT
#include "single_instance/guard_address.h"

#include <arpa/inet.h>

#include <string>

#include "base/port.h"

namespace quillomar::single_instance {

std::optional<sockaddr_in> parse_guard_address(std::string_view text) {
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // Copied because inet_pton needs a terminated string, which a view does not promise.
  std::string host(text.substr(0, colon));
  std::string_view port_text = text.substr(colon + 1);

  auto port = base::parse_port(port_text);
  if (!port || *port == 0) return std::nullopt;

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(*port);
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return std::nullopt;
  return address;
}

}  // namespace quillomar::single_instance
