// SPDX-License-Identifier: MIT
#include "qt/web_page.h"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include "navigation/link_decision.h"

namespace quillomar::shell::qt {
namespace {

// The engine marks a request user-initiated only while the frame holds a fresh user activation
// (a click or key press, not a script), and opening a window uses that activation up for the
// whole page: a loop of window.open in one click handler gets one request so marked.
void open_new_window_request(const QWebEngineNewWindowRequest& request) {
  const QUrl& url = request.requestedUrl();
  const auto action = navigation::decide_new_window(url.toString(QUrl::FullyEncoded).toStdString(),
                                                    request.isUserInitiated());
  // Not calling openIn() leaves the request unanswered, so no window is made here.
  if (action != navigation::LinkAction::kRefuse) QDesktopServices::openUrl(url);
}

// Counts a dialog as open while the engine's own dialog runs (it returns once the user answered).
class OpenDialog {
 public:
  explicit OpenDialog(int& count) : count_(count) { ++count_; }
  ~OpenDialog() { --count_; }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  int& count_;
};

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, &open_new_window_request);
  connect(this, &QWebEnginePage::loadStarted, this, [this] {
    last_load_failed_ = false;
    loading_ = true;
  });
  connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    last_load_failed_ = !ok;
    loading_ = false;
  });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (!navigation_filter_) return true;
  return navigation_filter_(url, type, is_main_frame);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                       const QString& source) {
  for (const ConsoleReader& reader : console_readers_) {
    if (reader(message)) return;
  }
  QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

void WebPage::javaScriptAlert(const QUrl& origin, const QString& message) {
  OpenDialog open(open_dialogs_);
  QWebEnginePage::javaScriptAlert(origin, message);
}

bool WebPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
  OpenDialog open(open_dialogs_);
  return QWebEnginePage::javaScriptConfirm(origin, message);
}

bool WebPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) {
  OpenDialog open(open_dialogs_);
  return QWebEnginePage::javaScriptPrompt(origin, message, value, result);
}

}  // namespace quillomar::shell::qt
