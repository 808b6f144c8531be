// SPDX-License-Identifier: MIT
// How long the reachability probe takes against stand-in platforms on loopback that accept,
// refuse or stay silent, for literal addresses and, inside the namespace that
// bench/probe_timings.sh makes, for names of its hosts file. Prints figures; judges nothing.
//   quillomar_probe_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "connectivity/probe.h"
#include "support/loopback_port.h"

namespace {

using quillomar::connectivity::is_platform_reachable;
using quillomar::testing::LoopbackPort;
using namespace std::chrono_literals;

void report(const char* name, int runs, const std::function<std::string()>& prepare) {
  std::vector<double> ms;
  bool answer = false;
  for (int i = 0; i < runs; ++i) {
    std::string address = prepare();
    auto start = std::chrono::steady_clock::now();
    answer = is_platform_reachable(address);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-36s %-5s runs %3d  min %9.3f ms  median %9.3f ms  max %9.3f ms\n", name, answer ? "true" : "false",
              runs, ms.front(), ms[ms.size() / 2], ms.back());
}

// An accepting stand-in; each run waits until it has taken the previous connection, so its
// accept queue never overflows (a dropped SYN would cost the probe a 1 s retransmission).
std::function<std::string()> accepting(LoopbackPort& port, std::string address) {
  port.accept_connections();
  auto taken = std::make_shared<std::size_t>(0);
  return [&port, address, taken] {
    port.wait_for_accepted((*taken)++, 2s);
    return address;
  };
}

std::function<std::string()> fixed(std::string address) {
  return [address] { return address; };
}

// Names are looked up only where the resolver is the bench namespace's own.
bool inside_bench_namespace() {
  std::ifstream resolv("/etc/resolv.conf");
  std::stringstream text;
  text << resolv.rdbuf();
  return text.str() == "nameserver 127.0.0.1\n";
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  int slow_runs = std::min(runs, 3);

  {
    LoopbackPort v4, v6("::1"), refusing, silent;
    report("literal, accepted 127.0.0.1", runs, accepting(v4, v4.address()));
    report("literal, accepted [::1]", runs, accepting(v6, v6.address()));
    report("literal, refused", runs, fixed(refusing.address()));
    report("literal, malformed (port 65536)", runs, fixed("127.0.0.1:65536"));
    silent.go_silent();
    report("literal, silent", slow_runs, fixed(silent.address()));
  }

  if (!inside_bench_namespace()) {
    std::printf("(name rows skipped: run bench/probe_timings.sh for them)\n");
    return 0;
  }
  {
    LoopbackPort one("127.0.0.1", 443);
    report("name, one address accepted", runs, accepting(one, "one.probe.bench:443"));
  }
  {
    LoopbackPort refused("127.0.0.2", 443), second("127.0.0.3", 443);
    report("name, refused then accepted", runs, accepting(second, "two.probe.bench:443"));
  }
  {
    LoopbackPort silent("127.0.0.4", 443), second("127.0.0.5", 443);
    silent.go_silent();
    report("name, silent then accepted", slow_runs, accepting(second, "slow.probe.bench:443"));
  }
  {
    LoopbackPort a("127.0.0.6", 443), b("127.0.0.7", 443), c("127.0.0.8", 443);
    a.go_silent();
    b.go_silent();
    c.go_silent();
    report("name, three silent addresses", std::min(runs, 2), fixed("three.probe.bench:443"));
  }
  report("name, unknown", runs, fixed("nowhere.probe.bench:443"));
  return 0;
}
