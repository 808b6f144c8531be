// SPDX-License-Identifier: MIT
#include "base/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace quillomar::base {
namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> write_end{-1};
std::atomic<bool> caught{false};

// Only async-signal-safe calls here.
void on_signal(int number) {
  if (caught.exchange(true)) {
    // The signal is blocked while its handler runs: it is taken again, by default, on return.
    ::signal(number, SIG_DFL);
    ::raise(number);
    return;
  }
  const char byte = static_cast<char>(number);
  (void)!::write(write_end.load(), &byte, 1);
}

}  // namespace

int catch_termination_signals() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  write_end.store(ends[1]);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
  return ends[0];
}

}  // namespace quillomar::base
