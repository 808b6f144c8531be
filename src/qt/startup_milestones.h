// SPDX-License-Identifier: MIT
// Start-up trace marks that only the toolkit can see: when the main window is first exposed on
// the screen and how its page's first loads go. Installs nothing when the trace is off.
#pragma once

class QWidget;
class QWebEnginePage;

namespace quillomar::shell::qt {

// Marks the first time window, once shown, is exposed (mapped and drawable).
void trace_first_exposure(QWidget* window);
// Marks every load start and end of page up to and including the first load that succeeds.
void trace_first_loads(QWebEnginePage* page);

}  // namespace quillomar::shell::qt
