// SPDX-License-Identifier: MIT
#include "qt/icon_set.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <algorithm>

#include "qt/qt_icons.h"

namespace quillomar::shell::qt {
namespace {

// The icon set as one icon that keeps only the configured image decoded. A larger size is
// decoded from the compiled-in PNG when it is asked for and not kept: the window manager takes a
// copy of every size once, and keeping them all decoded would hold 1.4 MB for nothing.
class IconSetEngine : public QIconEngine {
 public:
  explicit IconSetEngine(QPixmap configured) : configured_(std::move(configured)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = best_side(std::max(size.width(), size.height()));
    QPixmap image = side == configured_.width() ? configured_ : decode(side);
    if (image.isNull()) image = configured_;
    if (image.width() > size.width() || image.height() > size.height()) {
      image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap image = pixmap(rect.size() * scale, mode, state);
    image.setDevicePixelRatio(scale);
    const QSize shown = image.size() / scale;
    painter->drawPixmap(QRect(rect.topLeft() + QPoint((rect.width() - shown.width()) / 2,
                                                      (rect.height() - shown.height()) / 2), shown),
                        image);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min({best_side(std::max(size.width(), size.height())), size.width(), size.height()});
    return {side, side};
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes{configured_.size()};
    for (int side : kIconSetSizes) {
      if (side != configured_.width()) sizes.append(QSize(side, side));
    }
    return sizes;
  }

  QIconEngine* clone() const override { return new IconSetEngine(configured_); }
  QString key() const override { return QStringLiteral("QuillomarIconSet"); }

 private:
  // Read as PNG, which Qt decodes itself, without asking the image format plugins.
  static QPixmap decode(int side) {
    QImageReader reader(QStringLiteral(":/icons/%1x%1.png").arg(side), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
  }

  // The configured image for sides it covers; otherwise the smallest size of the set that covers
  // side, or the largest there is.
  int best_side(int side) const {
    if (side <= configured_.width()) return configured_.width();
    for (int candidate : kIconSetSizes) {
      if (candidate >= side) return candidate;
    }
    return kIconSetSizes[std::size(kIconSetSizes) - 1];
  }

  QPixmap configured_;
};

bool same_image(const config::RgbaImage& a, const config::RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

QIcon application_icon(const std::optional<config::RgbaImage>& default_window_icon) {
  if (!default_window_icon) return {};
  // One shared icon for the windows and the tray icon. Made on first use and kept to the end of
  // the process, like the windows and the tray icon themselves.
  struct Made {
    config::RgbaImage image;
    QIcon icon;
  };
  static auto* made = new std::optional<Made>();
  if (!*made || !same_image((*made)->image, *default_window_icon)) {
    const QIcon configured = start_icon(default_window_icon);
    if (configured.isNull()) return {};
    const QSize size(default_window_icon->width, default_window_icon->height);
    *made = Made{*default_window_icon, QIcon(new IconSetEngine(configured.pixmap(size)))};
  }
  return (*made)->icon;
}

QIcon start_icon(const std::optional<config::RgbaImage>& default_window_icon) {
  if (!default_window_icon) return {};
  return icon_from_rgba(*default_window_icon).value_or(QIcon());
}

}  // namespace quillomar::shell::qt
