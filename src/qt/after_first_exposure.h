// SPDX-License-Identifier: MIT
// Running work once a window and its page have appeared on the screen.
#pragma once

#include <chrono>
#include <functional>

class QWidget;
class QWebEnginePage;

namespace quillomar::shell::qt {

// Runs task once on the event-loop thread, when both have happened: window, which has just been
// shown, was first exposed (mapped and drawable), and page ended its first load (loaded or
// failed). Or after limit, whichever comes first: a window fully covered on an X display gets no
// exposure, and a slow network must not hold the rest back. A window that is null or not shown
// needs no exposure; a null page needs no load. Work that the user does not need before the
// window and its page appear goes here: the page's load runs partly on the event-loop thread, so
// anything else there delays it.
void run_after_first_appearance(QWidget* window, QWebEnginePage* page, std::function<void()> task,
                                std::chrono::milliseconds limit);

}  // namespace quillomar::shell::qt
