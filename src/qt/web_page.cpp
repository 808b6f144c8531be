// SPDX-License-Identifier: MIT
#include "qt/web_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

namespace quillomar::shell::qt {
namespace {

bool opens_externally(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto");
}

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
    // Not calling openIn() leaves the request unanswered, so no window is made here.
    if (opens_externally(request.requestedUrl())) QDesktopServices::openUrl(request.requestedUrl());
  });
  connect(this, &QWebEnginePage::loadStarted, this, [this] { last_load_failed_ = false; });
  connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) { last_load_failed_ = !ok; });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!is_main_frame || !navigation_filter_) return true;
  return navigation_filter_(url, type);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                       const QString& source) {
  if (console_reader_ && console_reader_(message)) return;
  QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

}  // namespace quillomar::shell::qt
