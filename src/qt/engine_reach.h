// SPDX-License-Identifier: MIT
// Whether an address loads through the web engine's own network stack (its proxy settings and
// proxy auto-configuration, which the engine runs itself), for the reachability probe.
#pragma once

#include <QUrl>
#include <chrono>
#include <functional>

#include "shell/shell.h"

class QWebEngineProfile;

namespace quillomar::shell::qt {

// Loads url in a page of profile that no view shows, with scripts, images and plugins off and
// every request but the main frame's (redirects included) blocked, so that only the document's
// request goes out; done runs once with how the load ended, or NotReached at limit. The page goes
// away with the answer. Its address carries the fragment "#reachability", which is never sent but
// tells the page apart from the windows' in the engine's own tools. Event-loop thread only.
void check_engine_reaches(QWebEngineProfile* profile, const QUrl& url, std::chrono::milliseconds limit,
                          std::function<void(Result<EngineReach>)> done);

}  // namespace quillomar::shell::qt
