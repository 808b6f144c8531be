// SPDX-License-Identifier: MIT
// Whether an address loads through the web engine's own network stack (its proxy settings and
// proxy auto-configuration, which the engine runs itself), for the reachability probe.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <vector>

#include "shell/shell.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineLoadingInfo;

namespace quillomar::shell::qt {

// One page of profile that no view shows, made at the first question and kept for the next ones,
// with scripts, images and plugins off and every request but the main frame's (redirects
// included) blocked, so that a check sends the document's request only. check loads url there,
// past the cache, and answers done once with how the load ended, or NotReached at limit. A check
// asked while one is under way for the same address gets that one's answer: at most one load at a
// time. The page's address carries the fragment "#reachability", which is never sent but tells it
// apart from the windows' pages in the engine's own tools. Event-loop thread only.
class EngineReachCheck : public QObject {
  Q_OBJECT
 public:
  explicit EngineReachCheck(QWebEngineProfile* profile);
  void check(const QUrl& url, std::chrono::milliseconds limit, std::function<void(Result<EngineReach>)> done);

 private:
  void loading_changed(const QWebEngineLoadingInfo& info);
  void settle(EngineReach reach);

  QWebEngineProfile* profile_;
  QPointer<QWebEnginePage> page_;
  QUrl address_;  // of the load under way; empty when none is
  int generation_ = 0;  // of the load under way, so that a late limit of an earlier one is ignored
  std::vector<std::function<void(Result<EngineReach>)>> waiting_;
};

}  // namespace quillomar::shell::qt
