// SPDX-License-Identifier: MIT
#include "connectivity/auto_config.h"

#include <fcntl.h>
#include <pacparser.h>

#include <cstdarg>
#include <mutex>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/file_io.h"
#include "base/unique_fd.h"
#include "connectivity/probe_socket.h"

namespace quillomar::connectivity {
namespace {

// A script larger than this is not one.
constexpr std::size_t kMaxScript = 1 << 20;

struct HttpAddress {
  std::string host;
  std::uint16_t port = 80;
  std::string path;
};

std::optional<HttpAddress> http_address(std::string_view address) {
  constexpr std::string_view kScheme = "http://";
  if (address.size() < kScheme.size() || base::to_lower_ascii(address.substr(0, kScheme.size())) != kScheme) {
    return std::nullopt;
  }
  address.remove_prefix(kScheme.size());
  auto slash = address.find_first_of("/?#");
  std::string_view authority = address.substr(0, slash);
  std::string path = slash == std::string_view::npos ? "/" : std::string(address.substr(slash));
  if (auto hash = path.find('#'); hash != std::string::npos) path.resize(hash);
  if (path.front() != '/') path.insert(0, "/");
  if (authority.find('@') != std::string_view::npos) return std::nullopt;
  base::HostAndPort split = base::split_host_port(authority);
  if (!split.valid || split.host.empty()) return std::nullopt;
  for (char c : path) {
    if (static_cast<unsigned char>(c) <= ' ') return std::nullopt;  // no header injection
  }
  return HttpAddress{std::string(split.host), split.port.value_or(80), std::move(path)};
}

// The body of a 200 answer; HTTP/1.0 is asked for, so the body is not chunked and ends with the stream.
std::optional<std::string> body_of(const std::string& answer) {
  if (!answer.starts_with("HTTP/1.") || answer.size() < 12 || answer.compare(8, 4, " 200") != 0) return std::nullopt;
  auto end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  return answer.substr(end + 4);
}

std::optional<std::string> fetch_http(const HttpAddress& address, std::chrono::milliseconds attempt,
                                      std::chrono::milliseconds lookup) {
  for (const base::SocketAddress& socket_address : addresses_of(address.host, address.port, lookup)) {
    base::UniqueFd fd = connect_to(socket_address, attempt);
    if (!fd.valid()) continue;
    const std::string host =
        address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    const std::string request = "GET " + address.path + " HTTP/1.0\r\nHost: " + host + ":" +
                                std::to_string(address.port) + "\r\nConnection: close\r\n\r\n";
    const ProbeClock::time_point deadline = ProbeClock::now() + attempt;
    if (!send_all(fd.get(), request, deadline)) return std::nullopt;
    std::string answer;
    if (receive(fd.get(), answer, kMaxScript, deadline, [](std::string_view) { return false; }) !=
        Received::Closed) {
      return std::nullopt;
    }
    return body_of(answer);
  }
  return std::nullopt;
}

std::optional<std::string> read_file(const std::string& path) {
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  std::string text(kMaxScript + 1, '\0');
  base::ReadOutcome read = base::read_up_to(fd.get(), text.data(), text.size());
  if (read.failed || read.bytes > kMaxScript) return std::nullopt;
  text.resize(read.bytes);
  return text;
}

std::optional<std::string> fetch_script(std::string_view address, std::chrono::milliseconds attempt,
                                        std::chrono::milliseconds lookup) {
  constexpr std::string_view kFile = "file://";
  if (address.starts_with(kFile)) {
    return read_file(std::string(address.substr(kFile.size())));
  }
  if (auto http = http_address(address)) return fetch_http(*http, attempt, lookup);
  return std::nullopt;
}

// The library keeps one JavaScript context for the whole process.
std::mutex evaluating;
std::string last_address;
std::string last_script;

int say_nothing(const char*, va_list) { return 0; }

std::optional<std::string> find_proxy(const std::string& script, const std::string& url, const std::string& host) {
  pacparser_set_error_printer(say_nothing);
  if (!pacparser_init()) return std::nullopt;
  std::optional<std::string> answer;
  if (pacparser_parse_pac_string(script.c_str())) {
    if (const char* found = pacparser_find_proxy(url.c_str(), host.c_str())) answer = found;
  }
  pacparser_cleanup();
  return answer;
}

}  // namespace

std::vector<base::ProxyRoute> auto_config_routes(std::string_view script_address, std::string_view host,
                                                 std::uint16_t port, std::chrono::milliseconds attempt,
                                                 std::chrono::milliseconds lookup) {
  std::optional<std::string> script = fetch_script(script_address, attempt, lookup);
  const std::string name = base::to_lower_ascii(host);
  const std::string shown = name.find(':') != std::string::npos ? "[" + name + "]" : name;
  const std::string url = "https://" + shown + (port == 443 ? "" : ":" + std::to_string(port)) + "/";
  std::lock_guard lock(evaluating);
  if (script) {
    last_address = script_address;
    last_script = *script;
  } else if (last_address == script_address) {
    script = last_script;
  }
  if (!script || script->find('\0') != std::string::npos) return {};
  std::optional<std::string> answer = find_proxy(*script, url, name);
  return answer ? base::routes_from_auto_config(*answer) : std::vector<base::ProxyRoute>{};
}

}  // namespace quillomar::connectivity
