// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "app/owned_threads.h"
#include "app/run.h"
#include "connectivity/flags.h"
#include "shell/shell.h"

namespace quillomar::app {

// The routine the shell runs once on the event-loop thread when the main window exists:
// refreshes the login agent file, starts the guard listener, builds the tray and chooses the
// first page source. The guard listener and, once the first choice is made, the reconnect monitor
// go into threads, which keeps them. Returns the error that stopped it.
shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags, const std::shared_ptr<OwnedThreads>& threads);

}  // namespace quillomar::app
