// SPDX-License-Identifier: MIT
// Times launches of two programs from exec to exit, alternating them so that both see the same
// machine load: launch_timer RUNS PROGRAM_A PROGRAM_B. Each program runs without arguments and
// must exit 0. Prints one line per program: "<path> median_ms=<m> mean_ms=<m> min_ms=<m> max_ms=<m>".
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

extern char** environ;

namespace {

// Milliseconds from spawning program to reaping it; exits 2 when it fails to start or exit 0.
double time_one_launch(const char* program) {
  char* argv[] = {const_cast<char*>(program), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program);
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not exit with status 0 (wait status %d)\n", program, status);
    std::exit(2);
  }
  return took;
}

void report(const char* program, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  double mean = std::accumulate(times.begin(), times.end(), 0.0) / double(times.size());
  std::printf("%s median_ms=%.3f mean_ms=%.3f min_ms=%.3f max_ms=%.3f\n", program, times[times.size() / 2], mean,
              times.front(), times.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s RUNS PROGRAM_A PROGRAM_B\n", argv[0]);
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  for (int i = 0; i < 5; ++i) {  // warm the page cache and the loader's caches
    time_one_launch(argv[2]);
    time_one_launch(argv[3]);
  }
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    a.push_back(time_one_launch(argv[2]));
    b.push_back(time_one_launch(argv[3]));
  }
  report(argv[2], a);
  report(argv[3], b);
  return 0;
}
