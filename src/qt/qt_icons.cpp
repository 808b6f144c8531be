// SPDX-License-Identifier: MIT
#include "qt/qt_icons.h"

#include <QImage>
#include <QPixmap>

namespace quillomar::shell::qt {

QIcon icon_from_rgba(const config::RgbaImage& image) {
  QImage rgba(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(rgba.copy()));
}

}  // namespace quillomar::shell::qt
