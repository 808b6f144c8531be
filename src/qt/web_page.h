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
};

}  // namespace quillomar::shell::qt
