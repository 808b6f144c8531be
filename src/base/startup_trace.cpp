// SPDX-License-Identifier: MIT
#include "base/startup_trace.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/replace_file.h"

namespace quillomar::base {
namespace {

constexpr const char* kVariable = "QUILLOMAR_STARTUP_TRACE";

double clock_seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The process start on the monotonic clock. /proc/self/stat gives it in clock ticks since boot
// (field 22, after the parenthesised command name, which may itself hold spaces and parentheses);
// boot time counts suspended time, so the distance is taken on the boot clock.
double exec_time() {
  const double mono = clock_seconds(CLOCK_MONOTONIC);
  const double boot = clock_seconds(CLOCK_BOOTTIME);
  const std::string stat = read_whole_file("/proc/self/stat").value_or(std::string());
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return mono;
  const char* field = stat.c_str() + name_end + 1;
  // Fields 3 to 21 come before the start time.
  for (int skipped = 0; skipped < 19 && *field; ++skipped) {
    while (*field == ' ') ++field;
    while (*field && *field != ' ') ++field;
  }
  const double ticks = std::strtod(field, nullptr);
  const long per_second = sysconf(_SC_CLK_TCK);
  if (ticks <= 0 || per_second <= 0) return mono;
  return mono - (boot - ticks / double(per_second));
}

void write_line(double at, double exec, std::string_view step) {
  char line[256];
  int length = std::snprintf(line, sizeof line, "quillomar-startup %.6f %8.1f %.*s\n", at, (at - exec) * 1e3,
                             int(std::min<std::size_t>(step.size(), 160)), step.data());
  if (length > 0) (void)!::write(STDERR_FILENO, line, std::min<std::size_t>(std::size_t(length), sizeof line - 1));
}

struct Trace {
  bool enabled = false;
  double exec = 0;

  Trace() {
    const char* value = std::getenv(kVariable);
    enabled = value && *value;
    if (!enabled) return;
    exec = exec_time();
  }
};

const Trace& trace() {
  static const Trace instance;
  return instance;
}

}  // namespace

bool startup_trace_enabled() { return trace().enabled; }

void trace_process_start() {
  const Trace& t = trace();
  if (t.enabled) write_line(t.exec, t.exec, "exec");
}

void trace_startup(std::string_view step) {
  const Trace& t = trace();
  if (t.enabled) write_line(clock_seconds(CLOCK_MONOTONIC), t.exec, step);
}

}  // namespace quillomar::base
