// SPDX-License-Identifier: MIT
// Giving back what start-up used only for a while.
#pragma once

class QWebEnginePage;

namespace quillomar::shell::qt {

// Once the page's first load has ended (loaded or failed), returns the free pages of the
// process's heap to the system. Start-up decodes icons, reads the configuration and builds the
// first page on the heap; most of that is freed again, but a heap only shrinks from its top, so
// without this the freed middle stays resident for the whole run.
void release_startup_memory_after_first_load(QWebEnginePage* page);

}  // namespace quillomar::shell::qt
