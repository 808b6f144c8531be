// SPDX-License-Identifier: MIT
#include "qt/badge_icon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace quillomar::shell::qt {
namespace {

const QColor kBadgeColor(0xD3, 0x2F, 0x2F);

// The badge in the lower right corner of a square of side pixels: a circle for one or two
// characters, a rounded bar for three, some 60% of the side high.
void paint_badge(QPainter& painter, const QRectF& area, const QString& text) {
  const qreal side = std::min(area.width(), area.height());
  const qreal height = text.isEmpty() ? side * 0.42 : side * 0.6;
  QFont font = painter.font();
  font.setBold(true);
  // Qt takes only pixel sizes above zero: for a side of 2 the height is 1.2, and 0.84 would be cut
  // to 0.
  font.setPixelSize(std::max(1, int(height * 0.7)));
  const qreal text_width = text.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(text);
  // At least the height, which gives a circle, and at most the side. With a side of 48 the height
  // is 28.8 and the padding 11.52: text 17 wide stays a circle, text 30 wide gives a bar of 41.52.
  const qreal width = std::min(side, std::max(height, text_width + height * 0.4));
  const QRectF badge(area.right() - width, area.bottom() - height, width, height);
  const qreal rim = std::max<qreal>(1.0, side / 24.0);

  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(QPen(Qt::white, rim));
  painter.setBrush(kBadgeColor);
  // A pen is centred on the outline it draws, so half a rim of inset keeps the whole rim within
  // the badge's rectangle.
  const QRectF inside = badge.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
  painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
  if (text.isEmpty()) return;
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(badge, Qt::AlignCenter, text);
}

// Holds copies of the base icon and the text, and paints one over the other on each request.
// pixmap() goes through paint(), so both ways give the same picture.
class BadgedIconEngine : public QIconEngine {
 public:
  BadgedIconEngine(QIcon base, QString text) : base_(std::move(base)), text_(std::move(text)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    base_.paint(painter, rect, Qt::AlignCenter, mode, state);
    // paint_badge changes the pen, brush, font and render hints; the caller gets its painter back
    // as it was.
    painter->save();
    paint_badge(*painter, rect, text_);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap image(size);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return image;
  }

  // Answers the size asked for even where the base has only smaller images, so the badge is drawn
  // for the full size.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return base_.availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new BadgedIconEngine(base_, text_); }
  QString key() const override { return QStringLiteral("QuillomarBadgedIcon"); }

 private:
  QIcon base_;
  QString text_;
};

}  // namespace

// The QIcon takes ownership of the engine.
QIcon badged_icon(const QIcon& base, const QString& text) { return QIcon(new BadgedIconEngine(base, text)); }

}  // namespace quillomar::shell::qt
