// SPDX-License-Identifier: MIT
#include "qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWheelEvent>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "qt/web_page.h"

namespace quillomar::shell::qt {

MainWindow::MainWindow(QWebEngineProfile* profile, std::function<bool()> on_close)
    : view_(new QWebEngineView(this)), on_close_(std::move(on_close)) {
  view_->setPage(new WebPage(profile, view_));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // The web engine renders into child widgets that it replaces at will, so wheel events are
  // watched application-wide and only those aimed inside this window are looked at.
  qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
      static_cast<QWheelEvent*>(event)->modifiers().testFlag(Qt::ControlModifier) &&
      isAncestorOf(static_cast<QWidget*>(watched))) {
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (on_close_()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace quillomar::shell::qt
