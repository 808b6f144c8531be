// SPDX-License-Identifier: MIT
// What makes the main window behave like a desktop application's window rather than a bare web
// view: keys, find bar, right-click menu, link and drop handling, crash recovery.
#pragma once

#include <string>

namespace quillomar::shell::qt {

class MainWindow;

// Gives window:
// - keys: Ctrl+R and F5 reload, Alt+Left and Alt+Right go back and forward, Ctrl+F opens the find
//   bar, Ctrl+W closes the window (which hides it), Ctrl+Q ends the application with status 0 (on
//   macOS Qt maps Ctrl to Cmd);
// - a right-click menu of the engine's standard entries without those that do nothing here;
// - navigations decided by follow_navigation; dropped files and links never navigate the page
//   (the page still gets the drop events);
// - crash recovery (CrashRecovery).
// Event-loop thread, once per window, after its page is set.
void install_window_behaviour(MainWindow& window, const std::string& local_scheme);

}  // namespace quillomar::shell::qt
