// SPDX-License-Identifier: MIT
// Reading the system clipboard's text without holding the event loop.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace quillomar::shell::qt {

// Answers done with the clipboard's text (an empty text for an empty clipboard), or nothing when
// its owner gave none in time, later on the event-loop thread while context lives. Qt's own read
// waits inside the event loop for the clipboard's owner (up to 5 s on X11), so on X11 another
// program's clipboard is asked for over a connection of its own on a short-lived thread, within
// kClipboardReadLimit and kClipboardTextLimit; the program's own clipboard and other window
// systems are read through Qt at once. Reads asked while one is under way share its answer.
// Event-loop thread only.
void read_clipboard_text(QObject* context, std::function<void(std::optional<QString>)> done);

}  // namespace quillomar::shell::qt
