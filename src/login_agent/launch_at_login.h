// SPDX-License-Identifier: MIT
// Launching at login: the login agent file (launch_agent.h) on every platform and, on desktops
// that follow the XDG autostart rules (Linux), the autostart entry (xdg_autostart.h), which is
// what starts the program there. Reads on the event-loop thread; writes, which sync the files to
// disk, on one worker thread, one at a time.
//
// How the two are reconciled on Linux: the desktop's own "startup applications" settings edit or
// remove the autostart entry, never the login agent file, so the entry speaks for the user.
//   - an entry that is there says yes or no by itself (Hidden / X-GNOME-Autostart-enabled);
//   - no entry, although this user's copy wrote one before (a small record under
//     $XDG_STATE_HOME says so), means the user removed it: off;
//   - no entry ever written (a first start, or a copy that kept only the login agent file): the
//     login agent answer.
// Both files are then written with that answer at every start and at every change of the tray's
// check item; turning it off keeps the entry, marked Hidden=true and
// X-GNOME-Autostart-enabled=false, so the desktop's settings can turn it on again.
#pragma once

#include "login_agent/launch_agent.h"
#include "login_agent/xdg_autostart.h"

namespace quillomar::login_agent {

// The rule above.
bool reconcile_launch_at_login(bool login_agent_answer, bool entry_was_written, EntryState entry);

// $XDG_STATE_HOME/io.quillomar.desktop/autostart-entry-written ($HOME/.local/state/... by default):
// there once the autostart entry has been written. Nothing without an absolute, UTF-8 folder.
std::optional<std::string> entry_record_path();

// Where the launch-at-login files are, from the environment (HOME, the XDG folders) as it is now:
// taken on the event-loop thread, so that the writes on their worker read no environment variable
// while the event loop may change one.
struct LoginFiles {
  std::optional<std::string> agent;   // the login agent file (macos_launch_agent_path)
  std::optional<std::string> entry;   // the autostart entry, where the desktop reads one
  std::optional<std::string> record;  // entry_record_path
  static LoginFiles of_process();
};

// The launch-at-login answer at start: the login agent answer, reconciled with the autostart
// entry where the desktop reads one.
bool read_launch_at_login();
bool read_launch_at_login(const LoginFiles& files);

// Writes the choice into the login agent file and, where the desktop reads one, the autostart
// entry. Answers whether both now hold it (a file that could not be written keeps what it held).
bool write_launch_at_login(bool enabled, const ExecutablePathSource& executable_path = base::running_executable_path);
bool write_launch_at_login(const LoginFiles& files, bool enabled,
                           const ExecutablePathSource& executable_path = base::running_executable_path);

}  // namespace quillomar::login_agent
