// SPDX-License-Identifier: MIT
// Writes the login agent file under $HOME: once for "on" or "off" given as the argument, else over
// and over, switching the choice each time and printing "written <n>" after each write
// (bench/login_agent_kill.sh kills it at random moments).
#include <cstdio>
#include <string>
#include <string_view>

#include "login_agent/launch_agent.h"

namespace {

void write(bool enabled) {
  quillomar::login_agent::set_autostart_enabled(enabled, [] { return std::string("/usr/bin/quillomar-desktop"); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    write(std::string_view(argv[1]) == "on");
    return 0;
  }
  for (long n = 1;; ++n) {
    write(n % 2 == 0);
    std::printf("written %ld\n", n);
    std::fflush(stdout);
  }
}
