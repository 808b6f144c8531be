// SPDX-License-Identifier: MIT
#include "platform/main_context.h"

#include <glib.h>

namespace quillomar::platform {

// Dispatches GLib's default main context until nothing is ready, without blocking.
void run_ready_bus_work() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace quillomar::platform
