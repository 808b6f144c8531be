// SPDX-License-Identifier: MIT
#pragma once

#include <QWebEnginePage>

namespace quillomar::shell::qt {

// The page of a window's web view. Links that ask for a new window (target=_blank,
// window.open) open in the user's default browser when they are http, https or mailto, and
// nowhere otherwise; the window itself stays on its page.
class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  WebPage(QWebEngineProfile* profile, QObject* parent);

  // Whether the page shows url or is loading it, and no load of it has failed since it started.
  bool is_on(const QUrl& url) const { return this->url() == url && !last_load_failed_; }

 private:
  bool last_load_failed_ = false;
};

}  // namespace quillomar::shell::qt
