// SPDX-License-Identifier: MIT
// Running work once a window has appeared on the screen.
#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace quillomar::shell::qt {

// Runs task once on the event-loop thread: when window, which has just been shown, is first
// exposed (mapped and drawable), or after limit if that never comes (a window fully covered on
// an X display gets no exposure). A window that is null or not shown gives no wait: the task is
// queued at once. Work that the user does not need before the window appears goes here, so the
// window is drawn first.
void run_after_first_exposure(QWidget* window, std::function<void()> task, std::chrono::milliseconds limit);

}  // namespace quillomar::shell::qt
