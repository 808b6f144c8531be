// SPDX-License-Identifier: MIT
// How long the reachability probe takes against a stand-in platform on loopback that accepts,
// refuses or stays silent, and for malformed addresses. Literal addresses only: no name lookup.
//   quillomar_probe_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "connectivity/probe.h"
#include "support/loopback_port.h"

namespace {

using quillomar::connectivity::is_platform_reachable;
using quillomar::testing::LoopbackPort;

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
  std::printf("%-28s %-5s runs %3d  min %9.3f ms  median %9.3f ms  max %9.3f ms\n", name, answer ? "true" : "false",
              runs, ms.front(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

  LoopbackPort accepting;
  accepting.accept_connections();
  // Each run waits until the stand-in has taken the previous connection, so its accept queue
  // never overflows (a dropped SYN would cost the probe a 1 s retransmission).
  std::size_t taken = 0;
  report("accepted 127.0.0.1", runs, [&] {
    accepting.wait_for_accepted(taken++, std::chrono::seconds(2));
    return accepting.address();
  });

  LoopbackPort accepting6("::1");
  accepting6.accept_connections();
  taken = 0;
  report("accepted [::1]", runs, [&] {
    accepting6.wait_for_accepted(taken++, std::chrono::seconds(2));
    return accepting6.address();
  });

  LoopbackPort refusing;
  report("refused 127.0.0.1", runs, [&] { return refusing.address(); });

  report("malformed (port 65536)", runs, [] { return std::string("127.0.0.1:65536"); });

  LoopbackPort silent;
  silent.go_silent();
  report("silent (limit 1500 ms)", std::min(runs, 5), [&] { return silent.address(); });
  return 0;
}
