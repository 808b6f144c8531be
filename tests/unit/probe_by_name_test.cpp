// SPDX-License-Identifier: MIT
// The reachability probe with host names. Name lookups happen only inside a network namespace
// that the test makes itself, whose resolver configuration names 127.0.0.1 (where nothing
// answers) and whose hosts file holds the test's names: ProbeByName makes it and runs this
// binary again inside it, where the DISABLED_ProbeInNamespace rows then run.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "connectivity/probe.h"
#include "support/loopback_port.h"

namespace quillomar::connectivity {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using testing::LoopbackPort;

constexpr const char* kNamespaceVariable = "QUILLOMAR_TEST_PROBE_NAMESPACE";
constexpr const char* kResolvConf = "nameserver 127.0.0.1\n";
constexpr const char* kHosts =
    "127.0.0.1 one.probe.test\n"
    "127.0.0.2 two.probe.test\n"
    "127.0.0.3 two.probe.test\n"
    "127.0.0.4 slow.probe.test\n"
    "127.0.0.5 slow.probe.test\n"
    "127.0.0.6 refused.probe.test\n"
    "127.0.0.7 refused.probe.test\n"
    "::1 mixed.probe.test\n"
    "127.0.0.8 mixed.probe.test\n";

enum class Platform { Accepting, Refusing, Silent };

struct Server {
  const char* host;
  Platform platform;
};

struct NameRow {
  const char* name;
  const char* probe_host;
  std::vector<Server> servers;  // all on port 443 of the namespace
  bool reachable;
  milliseconds at_least;
  milliseconds at_most;
};

void PrintTo(const NameRow& row, std::ostream* out) { *out << row.name; }

class DISABLED_ProbeInNamespace : public ::testing::TestWithParam<NameRow> {
 protected:
  void SetUp() override {
    if (!std::getenv(kNamespaceVariable)) GTEST_SKIP() << "runs inside the namespace of ProbeByName only";
    // Refuse to look anything up unless the resolver configuration is the test's own.
    std::ifstream resolv("/etc/resolv.conf");
    std::stringstream text;
    text << resolv.rdbuf();
    ASSERT_EQ(text.str(), kResolvConf) << "not inside the test's own network namespace";
  }
};

TEST_P(DISABLED_ProbeInNamespace, AnswersAsTheResolvedAddressesBehave) {
  const NameRow& row = GetParam();
  std::vector<std::unique_ptr<LoopbackPort>> servers;
  for (const Server& server : row.servers) {
    auto& port = servers.emplace_back(std::make_unique<LoopbackPort>(server.host, 443));
    if (server.platform == Platform::Accepting) port->accept_connections();
    if (server.platform == Platform::Silent) port->go_silent();
  }

  auto start = std::chrono::steady_clock::now();
  bool reachable = is_platform_reachable(std::string(row.probe_host) + ":443");
  auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);

  EXPECT_EQ(reachable, row.reachable);
  EXPECT_GE(took, row.at_least);
  EXPECT_LE(took, row.at_most);
  for (std::size_t i = 0; i < servers.size(); ++i) {
    if (row.servers[i].platform != Platform::Accepting) continue;
    if (!row.reachable) {
      std::this_thread::sleep_for(50ms);
      EXPECT_EQ(servers[i]->accepted(), 0u) << row.servers[i].host;
      continue;
    }
    auto ended = servers[i]->wait_for_ended(1, 3s);
    ASSERT_EQ(ended.size(), 1u) << row.servers[i].host;
    EXPECT_EQ(ended[0].bytes_received, 0u);
    EXPECT_TRUE(ended[0].closed_by_peer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, DISABLED_ProbeInNamespace,
    ::testing::Values(
        NameRow{"OneAddressAccepting", "one.probe.test", {{"127.0.0.1", Platform::Accepting}}, true, 0ms, 500ms},
        NameRow{"FirstRefusedSecondAccepting", "two.probe.test",
                {{"127.0.0.2", Platform::Refusing}, {"127.0.0.3", Platform::Accepting}}, true, 0ms, 500ms},
        NameRow{"FirstSilentSecondAccepting", "slow.probe.test",
                {{"127.0.0.4", Platform::Silent}, {"127.0.0.5", Platform::Accepting}}, true, 1500ms, 4000ms},
        NameRow{"EveryAddressRefused", "refused.probe.test",
                {{"127.0.0.6", Platform::Refusing}, {"127.0.0.7", Platform::Refusing}}, false, 0ms, 500ms},
        // Only the IPv6 result accepts: the lookup must ask for every address family.
        NameRow{"IPv6ResultAccepting", "mixed.probe.test",
                {{"::1", Platform::Accepting}, {"127.0.0.8", Platform::Refusing}}, true, 0ms, 500ms},
        NameRow{"UnknownName", "nowhere.probe.test", {{"127.0.0.9", Platform::Accepting}}, false, 0ms, 5000ms}),
    [](const auto& info) { return std::string(info.param.name); });


// Behind a proxy auto-configuration without an engine to ask, or with one that cannot tell, the
// probe goes direct, as the engine does without a script: the platform's name is looked up and
// its address reached. The program never fetches the script (its address leads nowhere here).
enum class NoAnswer { NoEngine, EngineCannotTell };

class DISABLED_AutoConfigInNamespace : public ::testing::TestWithParam<NoAnswer> {};

TEST_P(DISABLED_AutoConfigInNamespace, GoesDirect) {
  if (!std::getenv(kNamespaceVariable)) GTEST_SKIP() << "runs inside the namespace of ProbeByName only";
  LoopbackPort platform("127.0.0.1", 443);
  platform.accept_connections();
  LoopbackPort script_server;
  script_server.accept_connections();
  ProbeLimits limits{300ms, 300ms, {}};
  if (GetParam() == NoAnswer::EngineCannotTell) limits.engine = [] { return std::optional<ProbeOutcome>(); };
  EXPECT_EQ(probe_platform("one.probe.test:443", {"http://" + script_server.address() + "/proxy.pac", {}, {}, {}}, limits),
            ProbeOutcome::Reached);
  EXPECT_EQ(script_server.accepted(), 0u) << "the program fetched the script itself";
}

INSTANTIATE_TEST_SUITE_P(Names, DISABLED_AutoConfigInNamespace,
                         ::testing::Values(NoAnswer::NoEngine, NoAnswer::EngineCannotTell),
                         [](const auto& info) {
                           return std::string(info.param == NoAnswer::NoEngine ? "NoEngine" : "EngineCannotTell");
                         });

// A name server that takes queries and never answers: the resolver alone would wait its full
// timeouts and retries (5 s each by default), the probe gives the lookup up at its own limit.
TEST(DISABLED_SilentNameServer, BoundsTheLookup) {
  if (!std::getenv(kNamespaceVariable)) GTEST_SKIP() << "runs inside the namespace of ProbeByName only";
  int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  auto start = std::chrono::steady_clock::now();
  bool reachable = is_platform_reachable("silent.probe.test:443");
  auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
  close(server);

  EXPECT_FALSE(reachable);
  EXPECT_GE(took, config::kProbeLookupTimeout - 100ms);
  EXPECT_LE(took, config::kProbeLookupTimeout + 1500ms);
}

// A network namespace of the test's own, with its resolver configuration and hosts file;
// deleted with everything it holds on every path.
class NetworkNamespace {
 public:
  explicit NetworkNamespace(std::string name) : name_(std::move(name)), config_("/etc/netns/" + name_) {
    created_ = std::system(("ip netns add " + name_).c_str()) == 0;
    if (!created_) return;
    up_ = std::system(("ip -n " + name_ + " link set lo up").c_str()) == 0;
    std::filesystem::create_directories(config_);
    std::ofstream(config_ / "resolv.conf") << kResolvConf;
    std::ofstream(config_ / "hosts") << kHosts;
  }
  ~NetworkNamespace() {
    std::filesystem::remove_all(config_);
    if (created_) (void)std::system(("ip netns del " + name_).c_str());
  }
  bool ready() const { return created_ && up_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::filesystem::path config_;
  bool created_ = false;
  bool up_ = false;
};

TEST(ProbeByName, RunsItsRowsInsideANetworkNamespaceOfItsOwn) {
  NetworkNamespace netns("qprobe-" + std::to_string(getpid()));
  ASSERT_TRUE(netns.ready()) << "cannot create a network namespace (needs root and iproute2)";

  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string command = "ip netns exec " + netns.name() + " env " + kNamespaceVariable + "=1 " + self +
                        " --gtest_also_run_disabled_tests --gtest_filter='Names/DISABLED_ProbeInNamespace.*:Names/DISABLED_AutoConfigInNamespace.*:DISABLED_SilentNameServer.*'"
                        " --gtest_color=no 2>&1";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof(buffer), child)) output.append(buffer, n);
  int status = pclose(child);

  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 9 tests."), std::string::npos) << output;
  EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
}

}  // namespace
}  // namespace quillomar::connectivity
