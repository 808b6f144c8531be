// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include "app/owned_threads.h"
#include "app/run.h"
#include "connectivity/flags.h"
#include "shell/shell.h"

namespace quillomar::app {

// The routine the shell runs once on the event-loop thread when the main window exists:
// reads the launch-at-login answer, starts the guard listener, builds the tray and chooses the
// first page source. The guard listener and, once the first choice is made, the reconnect monitor
// go into threads, which keeps them. Returns the error that stopped it.
shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags, const std::shared_ptr<OwnedThreads>& threads);

// The routine the shell runs once the first page has loaded: writes the launch-at-login answer back
// into the login agent file and the autostart entry, so they name the copy that started last. Each
// new file is written and synced, which on a first start (no file yet) is not for the window or the
// page to wait on. The answer is read again, after the tray's writes given before, so a choice made
// in the tray meanwhile stands. Both happen on login_files; this returns at once.
void settled_step(base::SerialWorker& login_files);

}  // namespace quillomar::app
