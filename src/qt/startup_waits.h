// SPDX-License-Identifier: MIT
// Running start-up work once the window has appeared, or once the first page has loaded, so that
// what the user does not need yet does not hold up what they are waiting for; and the start-up
// trace marks that only the toolkit sees (the window's first exposure, the first page loads).
#pragma once

#include <chrono>
#include <functional>

class QWebEnginePage;
class QWidget;

namespace quillomar::shell::qt {

// Runs task once on the event-loop thread: when window, which has just been shown, is first
// exposed (mapped and drawable), or after limit if that never comes (a window fully covered on
// an X display gets no exposure). A window that is null or not shown gives no wait: the task is
// queued at once. The exposure is the start-up trace's step "window exposed".
void run_after_first_exposure(QWidget* window, std::function<void()> task, std::chrono::milliseconds limit);

// Runs task once on the event-loop thread after page's first load has ended, whether it loaded
// or failed, or after limit if no load ends by then (a server that never answers). Work that can
// wait until the user sees the page goes here, so it holds up neither the window nor the load.
// Nothing runs when the page goes first.
void run_after_first_load(QWebEnginePage* page, std::function<void()> task, std::chrono::milliseconds limit);

// Runs task once on the event-loop thread after page's first main-frame request has been handed to
// the network, or after its first load has ended (a page the program serves itself), or after limit
// if neither comes by then. The engine's load start comes before the request is sent, and that
// request is sent from the event-loop thread: work queued at the load start holds it up. Nothing
// runs when the page goes first.
void run_after_first_request(QWebEnginePage* page, std::function<void()> task, std::chrono::milliseconds limit);

// Marks every load start and end of page up to and including the first load that succeeds.
// Installs nothing when the start-up trace is off.
void trace_first_loads(QWebEnginePage* page);

}  // namespace quillomar::shell::qt
