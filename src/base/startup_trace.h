// SPDX-License-Identifier: MIT
// The start-up trace: with QUILLOMAR_STARTUP_TRACE set to a non-empty value, every step the
// program marks on its way to the first page writes one line on standard error:
//
//   quillomar-startup <monotonic clock, s> <ms since exec> <step>
//
// The milliseconds count from the process start as the kernel records it (10 ms granularity); the
// monotonic column lines the steps up with other programs' clocks. Without the variable a mark
// costs one test of a cached flag. Any thread; each line is written with one call, so lines of
// different threads do not mix.
#pragma once

#include <string_view>

namespace quillomar::base {

bool startup_trace_enabled();
// Writes the line of the exec itself; called once, first thing.
void trace_process_start();
void trace_startup(std::string_view step);

}  // namespace quillomar::base
