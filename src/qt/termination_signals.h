// SPDX-License-Identifier: MIT
#pragma once

class QObject;

namespace quillomar::shell::qt {

// Ends the event loop with status 0 when the termination-signal pipe (fd, from
// base::catch_termination_signals) gets its byte: a SIGTERM, SIGINT or SIGHUP then takes the
// way out of the tray's Quit (running downloads stopped with their bytes kept, website data
// written). The watcher belongs to parent; fd < 0 watches nothing.
void quit_on_termination_signals(int fd, QObject* parent);

}  // namespace quillomar::shell::qt
