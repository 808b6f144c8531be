// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace quillomar::shell::qt {

// A top-level window holding one web view. A close request is offered to on_close first, which
// answers whether the window may close. Zooming the page with Ctrl and the mouse wheel is off.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(QWebEngineProfile* profile, std::function<bool()> on_close);
  QWebEngineView* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWebEngineView* view_;
  std::function<bool()> on_close_;
};

}  // namespace quillomar::shell::qt
