// SPDX-License-Identifier: MIT
#pragma once

#include <QWebEnginePage>
#include <functional>
#include <string>
#include <vector>

namespace quillomar::shell::qt {

// The page of a window's web view. Requests for a new window (target=_blank, window.open, from
// the page or any frame in it) go where navigation::decide_new_window sends them: only those the
// user started, at most one per user gesture, to the default browser (http, https) or the
// desktop's handler (mailto, tel, sms); the window itself stays on its page and no second web view
// is made.
class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // Answers whether the frame follows a navigation to url.
  using NavigationFilter = std::function<bool(const QUrl& url, NavigationType type, bool is_main_frame)>;

  WebPage(QWebEngineProfile* profile, QObject* parent);
  void set_navigation_filter(NavigationFilter filter) { navigation_filter_ = std::move(filter); }
  // Each reader sees each console message of the page first, in the order they were added, until
  // one answers that it was the program's own, which is then not logged.
  using ConsoleReader = std::function<bool(const QString& message)>;
  void add_console_reader(ConsoleReader reader) { console_readers_.push_back(std::move(reader)); }

  // Whether the page shows url or is loading it, and no load of it has failed since it started.
  bool is_on(const QUrl& url) const { return this->url() == url && !last_load_failed_; }
  // Whether its main frame is loading a document.
  bool is_loading() const { return loading_; }
  // Whether it shows one of its script's modal dialogs (alert, confirm, prompt), whose script
  // waits for the user and answers nothing else meanwhile.
  bool in_dialog() const { return open_dialogs_ > 0; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) override;

 private:
  NavigationFilter navigation_filter_;
  std::vector<ConsoleReader> console_readers_;
  bool last_load_failed_ = false;
  bool loading_ = false;
  int open_dialogs_ = 0;
};

}  // namespace quillomar::shell::qt
