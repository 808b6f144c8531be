// SPDX-License-Identifier: MIT
#include "qt/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QNativeGestureEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWheelEvent>

#include "config/settings.h"
#include "qt/brief_overlay.h"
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
  page->setZoomFactor(zoom_factor_);
  // A new site's document starts at the engine's zoom for that site; it gets the window's again.
  connect(page, &QWebEnginePage::urlChanged, this, &MainWindow::keep_zoom_factor);
  connect(page, &QWebEnginePage::loadFinished, this, &MainWindow::keep_zoom_factor);
  layout()->addWidget(view_);
  // The window was shown and activated while it held nothing to focus, and a child added later
  // is not given the focus: the view takes it, so typing reaches the page at once, as in a window
  // that had its view from the start.
  view_->setFocus(Qt::OtherFocusReason);
  // The web engine renders into child widgets that it replaces at will, so wheel and gesture
  // events are watched application-wide and only those aimed inside this window are looked at.
  qApp->installEventFilter(this);
}

void MainWindow::set_zoom_factor(double factor) {
  zoom_factor_ = factor;
  keep_zoom_factor();
}

void MainWindow::keep_zoom_factor() {
  if (view_ && !qFuzzyCompare(view_->page()->zoomFactor(), zoom_factor_)) view_->page()->setZoomFactor(zoom_factor_);
}

void MainWindow::show_brief_overlay(const QString& text) {
  if (!overlay_) overlay_ = new BriefOverlay(this);
  overlay_->show_text(text);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (take_zoom_gesture(watched, event)) return true;
  return QWidget::eventFilter(watched, event);
}

// Answers whether event was a zoom gesture over this window, which the engine then never sees.
bool MainWindow::take_zoom_gesture(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Wheel && type != QEvent::NativeGesture) return false;
  if (!watched->isWidgetType() || !isAncestorOf(static_cast<QWidget*>(watched))) return false;
  auto report = [this](ZoomGesture gesture) {
    if (on_zoom_gesture_) on_zoom_gesture_(gesture);
  };
  if (type == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!wheel->modifiers().testFlag(Qt::ControlModifier)) return false;
    report({ZoomGesture::Kind::Wheel, wheel->angleDelta().y(), 0});
    return true;
  }
  auto* gesture = static_cast<QNativeGestureEvent*>(event);
  switch (gesture->gestureType()) {
    case Qt::ZoomNativeGesture:
      report({ZoomGesture::Kind::Pinch, 0, gesture->value()});
      return true;
    // Begin and end frame every kind of gesture (rotate, swipe too): reported, and left to the
    // engine as well, which then sees a frame with no zoom in it.
    case Qt::BeginNativeGesture:
      report({ZoomGesture::Kind::PinchBegin, 0, 0});
      return false;
    case Qt::EndNativeGesture:
      report({ZoomGesture::Kind::PinchEnd, 0, 0});
      return false;
    default:
      return false;
  }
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
