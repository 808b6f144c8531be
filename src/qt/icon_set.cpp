// SPDX-License-Identifier: MIT
#include "qt/icon_set.h"

#include <QImage>
#include <QPixmap>
#include <QString>

namespace quillomar::shell::qt {

std::optional<QIcon> icon_from_rgba(const config::RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
    return std::nullopt;
  }
  QImage rgba(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(rgba.copy()));
}

QIcon application_icon(const std::optional<config::RgbaImage>& default_window_icon) {
  if (!default_window_icon) return {};
  QIcon icon = icon_from_rgba(*default_window_icon).value_or(QIcon());
  for (int size : kIconSetSizes) {
    // The configuration's own image stands for its size; the set adds the others.
    if (size == default_window_icon->width && !icon.isNull()) continue;
    icon.addFile(QStringLiteral(":/icons/%1x%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace quillomar::shell::qt
