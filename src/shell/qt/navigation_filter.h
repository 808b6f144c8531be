// SPDX-License-Identifier: MIT
// Which navigations of the main window's page the window follows.
#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <string>

namespace quillomar::shell::qt {

// Decides a top-level navigation of page by navigation::decide_navigation and carries out the
// answer: true lets the page follow it; otherwise the address may be handed to the desktop
// (QDesktopServices::openUrl: the default browser, or the scheme's handler) and the page stays.
// Only clicked links count as the user's; redirects, form posts and scripts do not.
bool follow_navigation(const QWebEnginePage& page, const QUrl& target, QWebEnginePage::NavigationType type,
                       const std::string& local_scheme);

}  // namespace quillomar::shell::qt
