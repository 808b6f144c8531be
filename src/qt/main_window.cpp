// SPDX-License-Identifier: MIT
#include "qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWheelEvent>

#include "config/settings.h"
#include "qt/web_page.h"

namespace quillomar::shell::qt {

MainWindow::MainWindow(QColor background, std::function<bool()> on_close)
    : background_(background), on_close_(std::move(on_close)) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, background_);
  setPalette(palette);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void MainWindow::set_background(QColor background) {
  if (background == background_) return;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, background);
  setPalette(palette);
  // A page that has drawn went back to the view's own base colour: it stays.
  if (view_ && view_->page()->backgroundColor() == background_) view_->page()->setBackgroundColor(background);
  background_ = background;
}

void MainWindow::attach_view(QWebEngineProfile* profile) {
  if (view_) return;
  view_ = new QWebEngineView(this);
  auto* page = new WebPage(profile, view_);
  // Until the page draws, the view shows the page's base colour, white unless told otherwise.
  page->setBackgroundColor(background_);
  view_->setPage(page);
  layout()->addWidget(view_);
  // The window was shown and activated while it held nothing to focus, and a child added later
  // is not given the focus: the view takes it, so typing reaches the page at once, as in a window
  // that had its view from the start.
  view_->setFocus(Qt::OtherFocusReason);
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

QColor page_background(appearance::ColorScheme scheme) {
  return QColor::fromRgb(scheme == appearance::ColorScheme::Dark ? config::kWindowBackgroundDark
                                                                 : config::kWindowBackgroundLight);
}

}  // namespace quillomar::shell::qt
