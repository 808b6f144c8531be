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
}

}  // namespace quillomar::shell::qt
