// SPDX-License-Identifier: MIT
#include "qt/crash_recovery.h"

#include <QTimer>

namespace quillomar::shell::qt {
namespace {

QString stopped_page_html(const QUrl& address) {
  const QString href = address.toString(QUrl::FullyEncoded).toHtmlEscaped();
  return QStringLiteral(
             "<!doctype html><html lang='en'><head><meta charset='utf-8'><title>%1</title><style>"
             "body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;"
             "height:100vh;margin:0;background:#f6f6f8;color:#222}main{text-align:center;max-width:28em}"
             "h1{font-size:1.4em;font-weight:600}p{color:#555;line-height:1.4}"
             "a{display:inline-block;margin-top:1em;padding:.6em 1.4em;border-radius:6px;background:#3b5bdb;"
             "color:#fff;text-decoration:none;font-weight:600}a:focus-visible{outline:3px solid #222;outline-offset:3px}"
             "</style></head><body><main>"
             "<h1>%2</h1><p>%3</p><a id='try-again' href='%4' autofocus>%5</a></main></body></html>")
      .arg(QObject::tr("Page stopped"), QObject::tr("The page stopped"),
           QObject::tr("It stopped working several times in a row, so it was not loaded again."), href,
           QObject::tr("Try again"));
}

}  // namespace

CrashRecovery::CrashRecovery(QWebEnginePage* page) : QObject(page), page_(page) {
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { terminated(status); });
}

void CrashRecovery::terminated(QWebEnginePage::RenderProcessTerminationStatus status) {
  if (status == QWebEnginePage::NormalTerminationStatus) return;
  if (!showing_stopped_) last_address_ = page_->url();
  // The engine is still inside its report of the ended process: act once it has returned.
  if (budget_.take_reload()) {
    QTimer::singleShot(0, page_, [this] {
      if (showing_stopped_) {
        show_stopped_page();
      } else {
        page_->setUrl(last_address_);
      }
    });
  } else {
    QTimer::singleShot(0, page_, [this] { show_stopped_page(); });
  }
}

void CrashRecovery::show_stopped_page() {
  showing_stopped_ = true;
  page_->setHtml(stopped_page_html(last_address_));
}

void CrashRecovery::navigation_requested(const QUrl& target) {
  if (showing_stopped_ && target.scheme() != "data") {
    showing_stopped_ = false;
    budget_.reset();
  }
}

}  // namespace quillomar::shell::qt
