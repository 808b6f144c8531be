// SPDX-License-Identifier: MIT
#include "qt/brief_overlay.h"

#include <QEvent>

namespace quillomar::shell::qt {
namespace {

constexpr int kShownMs = 1500;
constexpr int kTopMargin = 24;

}  // namespace

BriefOverlay::BriefOverlay(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setAlignment(Qt::AlignCenter);
  // The same on light and dark pages: a dark rounded pill with white text, like a browser's.
  setStyleSheet(QStringLiteral("QLabel { background: rgba(32, 33, 36, 225); color: white; border-radius: 10px;"
                               " padding: 10px 22px; font-size: 18px; font-weight: 600; }"));
  hide();
  timer_.setSingleShot(true);
  timer_.setInterval(kShownMs);
  connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
  // Kept in place as the window is resized.
  parent->installEventFilter(this);
}

void BriefOverlay::show_text(const QString& text) {
  setText(text);
  adjustSize();
  place();
  show();
  // Above the web view, which the engine may have replaced since the last time.
  raise();
  timer_.start();
}

bool BriefOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
  return QLabel::eventFilter(watched, event);
}

void BriefOverlay::place() {
  const QWidget* window = parentWidget();
  move((window->width() - width()) / 2, kTopMargin);
}

}  // namespace quillomar::shell::qt
