// SPDX-License-Identifier: MIT
// Waiting, without holding the event loop, for what the desktop says before the web engine starts.
#pragma once

#include <chrono>
#include <functional>

class QObject;

namespace quillomar::shell::qt {

class AssistiveTechnology;
class DesktopColorScheme;

// Runs start once on the event-loop thread, when both the colour scheme and the accessibility
// status have settled (answered, or their first read has ended), or after limit at the latest;
// the event loop runs meanwhile. The engine takes both only as it starts: a scheme that comes later
// reaches the pages all the same, and a screen reader that comes later is told to the user.
void run_after_desktop_answers(DesktopColorScheme& scheme, AssistiveTechnology& assistive,
                               std::chrono::milliseconds limit, std::function<void()> start);

// The desktop's answers come over the session bus, whose work runs from GLib's main context. Qt's
// event loop on Linux runs that context; where it does not (QT_NO_GLIB), a timer of parent's runs
// the ready work every 20 ms. Call once, on the event-loop thread, before the first bus request.
void run_bus_work_on_the_event_loop(QObject* parent);

}  // namespace quillomar::shell::qt
