// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "base/clock.h"
#include "base/serial_worker.h"
#include "connectivity/page_source.h"
#include "single_instance/guard_check.h"
#include "single_instance/guard_listener.h"

namespace quillomar::app {

// The program's long-running threads: the guard listener (started by the setup step) and the
// reconnect monitor (started once the first page source is chosen). Whoever holds this keeps them
// running; destroying it stops and joins them, the monitor first. Filled in on the event-loop
// thread only.
struct OwnedThreads {
  explicit OwnedThreads(base::Clock& clock) : clock(clock) {}

  // What both sleep on; outlives them.
  base::Clock& clock;
  // The sockets the guard check claimed, until the setup step hands them to the guard listener.
  single_instance::ClaimedGuard claimed_guard;
  std::optional<single_instance::GuardListener> guard_listener;
  std::optional<connectivity::ReconnectMonitor> reconnect_monitor;
  // Writes the launch-at-login files (the settled step's and the tray's), in order, off the event
  // loop; its thread starts with the first write.
  std::shared_ptr<base::SerialWorker> login_files = std::make_shared<base::SerialWorker>();
};

}  // namespace quillomar::app
