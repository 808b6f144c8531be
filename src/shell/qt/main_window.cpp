// SPDX-License-Identifier: MIT
#include "shell/qt/main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "shell/qt/web_page.h"

namespace quillomar::shell::qt {

MainWindow::MainWindow(QWebEngineProfile* profile, std::function<bool()> on_close)
    : view_(new QWebEngineView(this)), on_close_(std::move(on_close)) {
  view_->setPage(new WebPage(profile, view_));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

// on_close_ must hold a callable, as it is called unchecked. True lets the close go ahead; false
// ignores the event, which leaves the window as it is.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (on_close_()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace quillomar::shell::qt
