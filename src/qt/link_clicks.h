// SPDX-License-Identifier: MIT
// Telling a link the user clicked from a script's navigation. The engine reports both as
// NavigationTypeLinkClicked (a script's `location.href = ...` is a link navigation to it), but
// only the first is the user's choice to leave the application.
#pragma once

#include <QUrl>
#include <functional>

class QWebEnginePage;

namespace quillomar::shell::qt {

// Watches trusted clicks on links in page's top-level documents and in their frames of the same
// origin (so a target=_top link there counts), inside shadow trees too, from a world of its own
// that the page's scripts cannot reach. Once per page.
void install_link_click_watch(QWebEnginePage& page);

// Answers through done (later, on the event-loop thread) whether the last thing the user did in
// the page was a click on a link to target that the page did not take over (preventDefault), a
// few seconds ago at most. done is not called when the page is gone.
void ask_if_user_clicked(QWebEnginePage& page, const QUrl& target, std::function<void(bool)> done);

}  // namespace quillomar::shell::qt
