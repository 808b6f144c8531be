// SPDX-License-Identifier: MIT
// Which navigations of the main window's page the window follows.
#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <string>

namespace quillomar::shell::qt {

// Decides a top-level navigation of page by navigation::decide_navigation and carries out the
// answer: true lets the page follow it. A navigation that the rules send out of the window when the
// user clicked it is held (false) until the page says whether the user did click that link
// (ask_if_user_clicked): then QDesktopServices::openUrl hands it to the default browser or the
// scheme's handler and the page stays; a script's navigation to an outside page is made again by
// the window instead, and one to another scheme is dropped.
// A navigation of a frame inside the page (main_frame false) is answered at once: true lets the
// frame load pages, and lets the engine hand a mail, phone or text-message address to the
// desktop, which it does only after a user gesture (the unknown-scheme policy that
// install_window_behaviour sets); every other scheme is refused.
bool follow_navigation(QWebEnginePage& page, const QUrl& target, QWebEnginePage::NavigationType type,
                       bool main_frame, const std::string& local_scheme);

}  // namespace quillomar::shell::qt
