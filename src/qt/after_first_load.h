// SPDX-License-Identifier: MIT
// Running work once a page has finished its first load.
#pragma once

#include <chrono>
#include <functional>

class QWebEnginePage;

namespace quillomar::shell::qt {

// Runs task once on the event-loop thread after page's first load has ended, whether it loaded
// or failed, or after limit if no load ends by then (a server that never answers). Work that can
// wait until the user sees the page goes here, so it neither holds up the window nor the load.
// Nothing runs when the page goes first.
void run_after_first_load(QWebEnginePage* page, std::function<void()> task, std::chrono::milliseconds limit);

}  // namespace quillomar::shell::qt
