// SPDX-License-Identifier: MIT
// The message bus's work runs from GLib's default main context, which Qt on Linux runs under its
// own event loop. For an event loop that does not (Qt started with QT_NO_GLIB), this runs it.
#pragma once

namespace quillomar::platform {

// Runs every bus callback that is ready now and returns; never waits. Event-loop thread.
void run_ready_bus_work();

}  // namespace quillomar::platform
