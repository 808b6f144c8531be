// SPDX-License-Identifier: MIT
// The reachability probe against literal loopback addresses: no name is ever looked up here.
#include "connectivity/probe.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "connectivity/offline_choice_command.h"
#include "support/connect_proxy.h"
#include "support/recording_resolver.h"
#include "support/scoped_env.h"
#include "support/loopback.h"
#include "support/loopback_port.h"

namespace quillomar::connectivity {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::ConnectProxy;
using testing::LoopbackPort;
using Clock = std::chrono::steady_clock;

enum class Platform { Accepting, Refusing, Silent };

struct ProbeRow {
  const char* name;
  const char* host;  // where the stand-in platform listens
  Platform platform;
  std::function<std::string(const LoopbackPort&)> address;  // what the probe is given
  bool reachable;
  milliseconds at_least;
  milliseconds at_most;  // generous: a bound against hanging, not a benchmark
  milliseconds limit = 1500ms;
};

std::string as_is(const LoopbackPort& port) { return port.address(); }

// Its own probe with a stopwatch around it.
milliseconds timed(const std::function<void()>& body) {
  // The steady clock keeps a change of the system time out of the measurement. The cast below
  // drops fractions, so 1500.9 ms counts as 1500 and still meets a lower bound of 1500.
  auto start = Clock::now();
  body();
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

void PrintTo(const ProbeRow& row, std::ostream* out) { *out << row.name; }

class Probe : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(Probe, AnswersAsTheAddressBehaves) {
  const ProbeRow& row = GetParam();
  LoopbackPort platform(row.host);
  if (row.platform == Platform::Accepting) platform.accept_connections();
  if (row.platform == Platform::Silent) platform.go_silent();

  bool reachable = false;
  milliseconds took = timed([&] { reachable = is_platform_reachable(row.address(platform), row.limit); });

  EXPECT_EQ(reachable, row.reachable);
  EXPECT_GE(took, row.at_least);
  EXPECT_LE(took, row.at_most);
  if (row.platform != Platform::Accepting) return;
  if (row.reachable) {
    // One connection, closed by the probe at once and without a single byte.
    auto ended = platform.wait_for_ended(1, 3s);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].bytes_received, 0u);
    EXPECT_TRUE(ended[0].closed_by_peer);
  } else {
    // Gives a stray connection time to be counted; a zero read at once could simply be too early.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(platform.accepted(), 0u) << "a malformed address must not lead to a connection attempt";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, Probe,
    ::testing::Values(
        ProbeRow{"Accepted", "127.0.0.1", Platform::Accepting, as_is, true, 0ms, 500ms},
        ProbeRow{"AcceptedOverIPv6Literal", "::1", Platform::Accepting, as_is, true, 0ms, 500ms},
        ProbeRow{"Refused", "127.0.0.1", Platform::Refusing, as_is, false, 0ms, 300ms},
        ProbeRow{"RefusedOverIPv6Literal", "::1", Platform::Refusing, as_is, false, 0ms, 300ms},
        ProbeRow{"SilentForTheWholeLimit", "127.0.0.1", Platform::Silent, as_is, false, 1500ms, 4000ms},
        ProbeRow{"SilentForAShorterLimit", "127.0.0.1", Platform::Silent, as_is, false, 200ms, 1200ms, 200ms},
        ProbeRow{"MissingPort", "127.0.0.1", Platform::Accepting,
                 [](const LoopbackPort&) { return std::string("127.0.0.1"); }, false, 0ms, 300ms},
        ProbeRow{"EmptyPort", "127.0.0.1", Platform::Accepting,
                 [](const LoopbackPort&) { return std::string("127.0.0.1:"); }, false, 0ms, 300ms},
        // Would reach the stand-in if the port were cut down to 16 bits.
        ProbeRow{"PortAbove65535", "127.0.0.1", Platform::Accepting,
                 [](const LoopbackPort& p) { return "127.0.0.1:" + std::to_string(65536 + p.port()); }, false,
                 0ms, 300ms},
        ProbeRow{"NegativePort", "127.0.0.1", Platform::Accepting,
                 [](const LoopbackPort& p) { return "127.0.0.1:-" + std::to_string(p.port()); }, false, 0ms,
                 300ms},
        ProbeRow{"PortFollowedByText", "127.0.0.1", Platform::Accepting,
                 [](const LoopbackPort& p) { return p.address() + "x"; }, false, 0ms, 300ms},
        ProbeRow{"EmptyHost", "127.0.0.1", Platform::Accepting,
                 [](const LoopbackPort& p) { return ":" + std::to_string(p.port()); }, false, 0ms, 300ms},
        ProbeRow{"EmptyText", "127.0.0.1", Platform::Accepting, [](const LoopbackPort&) { return std::string(); },
                 false, 0ms, 300ms}),
    [](const auto& info) { return std::string(info.param.name); });


// Through an HTTP proxy the probe is a CONNECT to the platform's name and port, which the proxy
// must answer with a 2xx; the platform's name is never looked up by the probe itself.
enum class ProxyState { Tunnelling, Refusing407, Down, Silent };

struct ProxyRow {
  const char* name;
  ProxyState proxy;
  Platform platform;
  ProbeOutcome outcome;
};

void PrintTo(const ProxyRow& row, std::ostream* out) { *out << row.name; }

class ProbeThroughProxy : public ::testing::TestWithParam<ProxyRow> {};

TEST_P(ProbeThroughProxy, AnswersAsTheWayThroughTheProxyBehaves) {
  const ProxyRow& row = GetParam();
  LoopbackPort platform;
  if (row.platform == Platform::Accepting) platform.accept_connections();
  // Built only for the rows where a proxy really speaks. For Down and Silent the address stays
  // that of unused_proxy, which refuses connections or, once told to, never answers.
  std::optional<ConnectProxy> proxy;
  LoopbackPort unused_proxy;
  std::string proxy_address = unused_proxy.address();
  if (row.proxy == ProxyState::Silent) unused_proxy.go_silent();
  if (row.proxy == ProxyState::Tunnelling || row.proxy == ProxyState::Refusing407) {
    // A status of 0 stands for no refusal: the proxy then tunnels to the platform.
    proxy.emplace(platform.address(), row.proxy == ProxyState::Refusing407 ? 407 : 0);
    proxy_address = proxy->address();
  }
  // The bypass list names localhost and a different host, so app.quillomar.ai must still take the
  // proxy.
  ProxyVariables variables{{}, {}, "http://" + proxy_address, "localhost,other.quillomar.ai"};

  ProbeOutcome outcome = ProbeOutcome::Reached;
  // The two limits of 300 ms keep even the silent proxy well under the 2000 ms checked below. The
  // empty third field leaves the probe without an engine.
  milliseconds took = timed([&] { outcome = probe_platform("app.quillomar.ai:443", variables, {300ms, 300ms, {}}); });

  EXPECT_EQ(outcome, row.outcome);
  EXPECT_LE(took, 2000ms);
  if (proxy) {
    // Exactly one request, so a refusal is not retried, and it carries the host name rather than
    // an address.
    ASSERT_EQ(proxy->requests().size(), 1u);
    EXPECT_EQ(proxy->requests()[0], "CONNECT app.quillomar.ai:443 HTTP/1.1");
  }
  if (row.outcome == ProbeOutcome::Reached) {
    auto ended = platform.wait_for_ended(1, 3s);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].bytes_received, 0u) << "the probe sends nothing through the tunnel";
  }
}

// A proxy that is down or silent counts as ProxyRefused, just like a 407; Unreachable is kept for
// a working proxy that cannot reach the platform. The platform accepts in all three ProxyRefused
// rows, so the proxy alone causes the outcome.
INSTANTIATE_TEST_SUITE_P(
    Loopback, ProbeThroughProxy,
    ::testing::Values(ProxyRow{"PlatformUp", ProxyState::Tunnelling, Platform::Accepting, ProbeOutcome::Reached},
                      ProxyRow{"PlatformDown", ProxyState::Tunnelling, Platform::Refusing, ProbeOutcome::Unreachable},
                      ProxyRow{"ProxyRefuses", ProxyState::Refusing407, Platform::Accepting,
                               ProbeOutcome::ProxyRefused},
                      ProxyRow{"ProxyDown", ProxyState::Down, Platform::Accepting, ProbeOutcome::ProxyRefused},
                      ProxyRow{"ProxySilent", ProxyState::Silent, Platform::Accepting, ProbeOutcome::ProxyRefused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeThroughProxy, BypassedHostsGoDirect) {
  LoopbackPort platform;
  platform.accept_connections();
  // Would answer 407, so Reached can only come from a direct connection. The bypass list is empty:
  // the loopback address is enough to skip the proxy.
  ConnectProxy proxy("127.0.0.1:1", 407);
  ProxyVariables variables{{}, {}, "http://" + proxy.address(), {}};
  EXPECT_EQ(probe_platform(platform.address(), variables), ProbeOutcome::Reached);
  EXPECT_TRUE(proxy.requests().empty());
}


// With a proxy auto-configuration the engine decides: it fetches and runs the script itself, and
// the program runs none and fetches nothing. Its answer stands, asked once per probe. (Without an
// engine the probe goes direct: probe_by_name_test.cpp, where names can be looked up.)
struct AutoConfigRow {
  const char* name;
  ProbeOutcome engine;
};

void PrintTo(const AutoConfigRow& row, std::ostream* out) { *out << row.name; }

class ProbeByAutoConfig : public ::testing::TestWithParam<AutoConfigRow> {};

TEST_P(ProbeByAutoConfig, TakesTheEnginesAnswer) {
  const AutoConfigRow& row = GetParam();
  // Accepts connections so that a fetch by the program would show in the count, not fail
  // unnoticed.
  LoopbackPort script_server;
  script_server.accept_connections();
  ProbeLimits limits{300ms, 300ms, {}};
  std::atomic<int> asked{0};
  limits.engine = [&]() -> std::optional<ProbeOutcome> {
    ++asked;
    return row.engine;
  };
  ProxyVariables variables{"http://" + script_server.address() + "/proxy.pac", {}, {}, {}};
  EXPECT_EQ(probe_platform("app.quillomar.ai:443", variables, limits), row.engine);
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(script_server.accepted(), 0u) << "the program fetched the script itself";
}

INSTANTIATE_TEST_SUITE_P(
    Engine, ProbeByAutoConfig,
    ::testing::Values(AutoConfigRow{"EngineReaches", ProbeOutcome::Reached},
                      AutoConfigRow{"EnginesProxyRefuses", ProbeOutcome::ProxyRefused},
                      AutoConfigRow{"EngineDoesNotReach", ProbeOutcome::Unreachable}),
    [](const auto& info) { return std::string(info.param.name); });

// Loopback and localhost go direct before any script, as they do for the engine: it is not asked.
TEST(ProbeByAutoConfig, ImplicitlyDirectHostsAreProbedWithoutTheEngine) {
  LoopbackPort platform;
  platform.accept_connections();
  ProbeLimits limits{300ms, 300ms, {}};
  bool asked = false;
  // Gives the opposite of the expected outcome, so an engine answer that was used would show in
  // the result too.
  limits.engine = [&]() -> std::optional<ProbeOutcome> {
    asked = true;
    return ProbeOutcome::Unreachable;
  };
  EXPECT_EQ(probe_platform(platform.address(), {"http://127.0.0.1:9/proxy.pac", {}, {}, {}}, limits),
            ProbeOutcome::Reached);
  EXPECT_FALSE(asked);
}

// The program's probe reads the environment, as the web engine does, and keeps its outcome for the
// offline page, which asks whether the proxy refused.
TEST(ProbeThroughProxy, TheOfflinePageLearnsWhenTheProxyRefused) {
  LoopbackPort platform;
  platform.accept_connections();
  ConnectProxy refusing(platform.address(), 403);
  ConnectProxy tunnelling(platform.address());
  // Clears these variables in both spellings until the test ends, so that settings of the machine
  // running it cannot redirect the probe or bypass the proxy.
  testing::EnvVarGuard all("all_proxy", std::nullopt), upper_all("ALL_PROXY", std::nullopt);
  testing::EnvVarGuard no("no_proxy", std::nullopt), upper_no("NO_PROXY", std::nullopt);
  testing::EnvVarGuard pac("auto_proxy", std::nullopt), upper_pac("AUTO_PROXY", std::nullopt);
  // There is no further handler to pass commands to, so the unrelated command at the end of the
  // test must come back as not handled.
  auto handler = with_proxy_refusal_command(nullptr);
  auto ask = [&] {
    auto answer = std::make_shared<testing::Recording>();
    EXPECT_TRUE(handler(shell::Invoke{"is_proxy_refusing", "{}", answer}));
    return answer->wait();
  };

  {
    testing::EnvVarGuard proxy("https_proxy", "http://" + refusing.address());
    EXPECT_FALSE(is_platform_reachable("app.quillomar.ai:443", 500ms));
    EXPECT_EQ(last_probe_outcome(), ProbeOutcome::ProxyRefused);
    EXPECT_EQ(ask(), "resolve true");
  }
  {
    testing::EnvVarGuard proxy("HTTPS_PROXY", "http://" + tunnelling.address());
    // Only the upper-case name may carry a proxy here, which shows that this spelling is read too.
    testing::EnvVarGuard lower("https_proxy", std::nullopt);
    EXPECT_TRUE(is_platform_reachable("app.quillomar.ai:443", 500ms));
    // The same handler now answers false: it reports the latest probe, not the first refusal.
    EXPECT_EQ(ask(), "resolve false");
    EXPECT_EQ(tunnelling.requests(), std::vector<std::string>{"CONNECT app.quillomar.ai:443 HTTP/1.1"});
  }
  EXPECT_FALSE(handler(shell::Invoke{"check_online_status", "{}", std::make_shared<testing::Recording>()}));
}

// Installs a handler that interrupts system calls (no SA_RESTART) and restores the old one.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    // An empty function rather than SIG_IGN, because an ignored signal interrupts nothing, and the
    // default action of SIGUSR1 would end the process.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous_);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &previous_, nullptr); }

 private:
  struct sigaction previous_ {};
};

TEST(ProbeWait, InterruptedWaitsGoOnUntilTheLimit) {
  // Must outlive the interrupting thread: a signal sent after the old action is restored could end
  // the process. The join below comes before this object is destroyed.
  InterruptingSignal handler;
  LoopbackPort platform;
  platform.go_silent();

  std::atomic<bool> done{false};
  // Taken here because pthread_self() inside the lambda would name the interrupting thread instead
  // of the one that probes.
  pthread_t prober = pthread_self();
  std::thread interrupter([&] {
    while (!done) {
      pthread_kill(prober, SIGUSR1);
      std::this_thread::sleep_for(20ms);
    }
  });
  bool reachable = true;
  milliseconds took = timed([&] { reachable = is_platform_reachable(platform.address()); });
  // Set before the join, which would otherwise wait for a loop that never ends.
  done = true;
  interrupter.join();

  EXPECT_FALSE(reachable);
  // Signals every 20 ms make about 75 interruptions in 1500 ms. A probe that gave up at the first
  // one would return too early, and one that began its full wait again each time would overrun the
  // upper bound.
  EXPECT_GE(took, 1500ms);
  EXPECT_LE(took, 4000ms);
}

// Reading the directory opens a descriptor that is counted as well; it adds the same to both
// counts, so comparing them still works.
std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                std::filesystem::directory_iterator{}));
}

TEST(ProbeWait, LeavesNoDescriptorOpenOnAnyPath) {
  LoopbackPort up;
  up.accept_connections();
  LoopbackPort down;
  LoopbackPort silent;
  silent.go_silent();
  std::size_t before = open_descriptors();

  EXPECT_TRUE(is_platform_reachable(up.address()));
  EXPECT_FALSE(is_platform_reachable(down.address()));
  EXPECT_FALSE(is_platform_reachable(silent.address(), 50ms));
  EXPECT_FALSE(is_platform_reachable("127.0.0.1:65536"));
  up.wait_for_ended(1, 3s);

  EXPECT_EQ(open_descriptors(), before);
}

TEST(ProbeWait, ManyProbesAtOnceEachGetTheirOwnAnswer) {
  LoopbackPort up;
  up.accept_connections();
  LoopbackPort down;
  std::vector<std::thread> probes;
  std::atomic<int> right{0};
  for (int i = 0; i < 8; ++i) {
    probes.emplace_back([&, i] {
      // Even numbers probe the accepting port and odd ones the refusing port, so an answer mixed
      // up between threads lowers the count of right ones.
      bool expected = i % 2 == 0;
      if (is_platform_reachable(expected ? up.address() : down.address()) == expected) ++right;
    });
  }
  for (auto& probe : probes) probe.join();
  EXPECT_EQ(right, 8);
  // Of the numbers 0 to 7, the probes 0, 2, 4 and 6 connect, which makes 4.
  EXPECT_TRUE(up.wait_for_accepted(4, 3s));
}

}  // namespace
}  // namespace quillomar::connectivity
