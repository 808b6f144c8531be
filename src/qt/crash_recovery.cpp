// SPDX-License-Identifier: MIT
#include "qt/crash_recovery.h"

#include <signal.h>

#include <utility>

#include <QTimer>

#include "base/markup_text.h"

namespace quillomar::shell::qt {
namespace {

// The stopped page links to a place in itself: following that link is the user's request to try
// again, which the window carries out. A link to the page's address would not do: the stopped
// page is a data: document, which may not lead to the application's own (local) pages.
constexpr char kTryAgain[] = "try-again";

QString html_text(const QString& text) { return QString::fromStdString(base::markup_escaped(text.toStdString())); }

QString stopped_page_html() {
  return QStringLiteral(
             "<!doctype html><html lang='en'><head><meta charset='utf-8'><title>%1</title><style>"
             "body{font-family:system-ui,sans-serif;display:flex;align-items:center;justify-content:center;"
             "height:100vh;margin:0;background:#f6f6f8;color:#222}main{text-align:center;max-width:28em}"
             "h1{font-size:1.4em;font-weight:600}p{color:#555;line-height:1.4}"
             "a{display:inline-block;margin-top:1em;padding:.6em 1.4em;border-radius:6px;background:#3b5bdb;"
             "color:#fff;text-decoration:none;font-weight:600}a:focus-visible{outline:3px solid #222;outline-offset:3px}"
             ":root{color-scheme:light dark}@media (prefers-color-scheme:dark){body{background:#16171d;"
             "color:#e6e6ea}p{color:#b4b4bd}a:focus-visible{outline-color:#e6e6ea}}"
             "</style></head><body><main>"
             "<h1>%2</h1><p>%3</p><a id='try-again' href='#%4' autofocus>%5</a></main></body></html>")
      .arg(html_text(QObject::tr("Page stopped")), html_text(QObject::tr("The page stopped")),
           html_text(QObject::tr("It stopped working several times in a row, so it was not loaded again.")),
           QString::fromLatin1(kTryAgain), html_text(QObject::tr("Try again")));
}

}  // namespace

CrashRecovery::CrashRecovery(QWebEnginePage* page) : QObject(page), page_(page) {
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { terminated(status); });
  connect(page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    if (showing_stopped_ && url.fragment() == QLatin1String(kTryAgain)) page_->setUrl(last_address_);
  });
}

void CrashRecovery::terminated(QWebEnginePage::RenderProcessTerminationStatus status) {
  if (!restart_address_.isEmpty()) {
    const QUrl address = std::exchange(restart_address_, QUrl());
    QTimer::singleShot(0, page_, [this, address] { page_->setUrl(address); });
    return;
  }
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

void CrashRecovery::restart(const QUrl& address) {
  const qint64 process = page_->renderProcessPid();
  if (process <= 0) {
    page_->setUrl(address);
    return;
  }
  restart_address_ = address;
  ::kill(static_cast<pid_t>(process), SIGKILL);
}

void CrashRecovery::show_stopped_page() {
  showing_stopped_ = true;
  page_->setHtml(stopped_page_html());
}

void CrashRecovery::navigation_requested(const QUrl& target) {
  if (showing_stopped_ && target.scheme() != "data") {
    showing_stopped_ = false;
    budget_.reset();
  }
}

}  // namespace quillomar::shell::qt
