// SPDX-License-Identifier: MIT
#include "connectivity/auto_config.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// The host is held without brackets, which fetch_http puts back for an IPv6 literal; the path
// includes the query but no fragment.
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
  // The status sits at a fixed offset: in "HTTP/1.1 200 OK" the four characters from index 8 are "
  // 200". The size check comes first because compare throws when its position lies past the end. A
  // redirect counts as a failure and is not followed.
  if (!answer.starts_with("HTTP/1.") || answer.size() < 12 || answer.compare(8, 4, " 200") != 0) return std::nullopt;
  auto end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return std::nullopt;
  return answer.substr(end + 4);
}

// Tries the host's addresses in order until one connects. That one decides the result: if the
// exchange then fails, the remaining addresses are not tried.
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
    // The predicate never calls the answer complete, so only the end of the stream does. Any other
    // outcome drops what has arrived, which keeps a partly received script from being run.
    if (receive(fd.get(), answer, kMaxScript, deadline, [](std::string_view) { return false; }) !=
        Received::Closed) {
      return std::nullopt;
    }
    return body_of(answer);
  }
  return std::nullopt;
}

std::optional<std::string> read_file(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging when the path names a FIFO that has no writer.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  // The extra byte tells a file of exactly kMaxScript bytes, which is accepted, from a longer one,
  // which is refused instead of cut.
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

// The last script fetched, kept for a fetch that fails.
std::mutex keeping;
// Both strings are guarded by keeping and change together, so the script belongs to the address
// beside it. There is one pair for the whole process; a script fetched from another address
// replaces it.
std::string last_address;
std::string last_script;

// Ends and reaps the runner on every path out.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ <= 0) return;
    if (!exited_) ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Whether it ended with status 0; waits for it (after its output has ended, briefly).
  bool succeeded() {
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    // Once the process is reaped its number may be given to another one, so the destructor must no
    // longer send a signal to it.
    exited_ = true;
    return ended == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_;
  bool exited_ = false;
};

// Runs the script's FindProxyForURL(url, host) in runner ("-p - -u url -h host", the script on its
// standard input); its answer line, or nullopt when it fails or outlasts the limit.
std::optional<std::string> run_script(const AutoConfigRunner& runner, const std::string& script, const std::string& url,
                                      const std::string& host) {
  int ends[2];
  // One socket pair carries the script in and the answer out. Both ends close on exec; the runner
  // keeps only the copies that dup2 makes as descriptors 0 and 1.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  base::UniqueFd ours(ends[0]), theirs(ends[1]);
  // The flag applies to our end alone, so the runner still sees ordinary blocking input and
  // output.
  if (::fcntl(ours.get(), F_SETFL, O_NONBLOCK) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // A blocked signal mask and ignored signals would survive the exec, so the runner starts with an
  // empty mask and the default action for these four.
  for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<std::string> words{runner.program, "-p", "-", "-u", url, "-h", host};
  std::vector<char*> argv;
  // The pointers lead into words, which must not change before the spawn. Each word is an argument
  // of its own and no shell reads them.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, runner.program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return std::nullopt;
  // From here every return ends and reaps the runner, also one taken because the deadline has
  // passed.
  Child child(pid);
  // While this process held a copy of the runner's end, the stream would not close when the runner
  // exits, and the read below would last until the deadline.
  theirs.reset();
  const ProbeClock::time_point deadline = ProbeClock::now() + runner.limit;
  // Shutting down only the writing side marks the end of the script for the runner and leaves our
  // end open for the answer. The same deadline covers sending and receiving.
  if (!send_all(ours.get(), script, deadline) || ::shutdown(ours.get(), SHUT_WR) != 0) return std::nullopt;
  constexpr std::size_t kMaxAnswer = 4096;
  std::string answer;
  // The exit status is asked for only after the output has closed, because waitpid has no time
  // limit of its own.
  if (receive(ours.get(), answer, kMaxAnswer, deadline, [](std::string_view) { return false; }) != Received::Closed ||
      !child.succeeded()) {
    return std::nullopt;
  }
  if (auto end = answer.find('\n'); end != std::string::npos) answer.resize(end);
  return answer;
}

}  // namespace

// Fetches the script, falls back on the kept one, runs it and turns its answer into routes. An
// empty result stands for every failure on the way.
std::vector<base::ProxyRoute> auto_config_routes(std::string_view script_address, std::string_view host,
                                                 std::uint16_t port, const AutoConfigRunner& runner,
                                                 std::chrono::milliseconds attempt, std::chrono::milliseconds lookup) {
  std::optional<std::string> script = fetch_script(script_address, attempt, lookup);
  {
    // The lock covers only the exchange with the kept script, not the fetch or the run, so a slow
    // server or script does not hold up other callers.
    std::lock_guard lock(keeping);
    if (script) {
      last_address = script_address;
      last_script = *script;
    } else if (last_address == script_address) {
      script = last_script;
    }
  }
  const std::string name = base::to_lower_ascii(host);
  // A name starting with "-" could be taken for an option on the runner's command line.
  if (!script || name.empty() || name.front() == '-') return {};
  const std::string shown = name.find(':') != std::string::npos ? "[" + name + "]" : name;
  const std::string url = "https://" + shown + (port == 443 ? "" : ":" + std::to_string(port)) + "/";
  std::optional<std::string> answer = run_script(runner, *script, url, name);
  return answer ? base::routes_from_auto_config(*answer) : std::vector<base::ProxyRoute>{};
}

}  // namespace quillomar::connectivity
