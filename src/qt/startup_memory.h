// SPDX-License-Identifier: MIT
// Giving back what start-up used only for a while.
#pragma once

namespace quillomar::shell::qt {

// Returns the free pages of the process's heap to the system, once start-up is over (the window
// and its page have appeared and the setup step has run). Start-up decodes icons, reads the
// configuration, builds the first page and the tray on the heap; most of that is freed again,
// but a heap only shrinks from its top, so without this the freed middle stays resident for
// the whole run.
void release_startup_memory();

}  // namespace quillomar::shell::qt
