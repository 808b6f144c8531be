// SPDX-License-Identifier: MIT
#pragma once

namespace quillomar::base {

// Catches SIGTERM, SIGINT and SIGHUP (a session's end, systemctl stop, Ctrl+C, a closed
// terminal): the first of them writes one byte on a pipe, whose read end an event loop watches
// to take the program's own way out. A second one of them ends the process at once by its default
// action. Answers the read end (non-blocking, closed on exec), or -1 when the pipe cannot be made:
// the signals then keep their default action. Call once, before threads that should not take the
// signals' default action are started.
int catch_termination_signals();

}  // namespace quillomar::base
