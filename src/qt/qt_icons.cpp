// SPDX-License-Identifier: MIT
#include "qt/qt_icons.h"

#include <QImage>
#include <QPixmap>

namespace quillomar::shell::qt {

// Accepts an image only if its buffer holds exactly width x height x 4 bytes, 4096 for 32 x 32,
// since QImage reads the borrowed buffer without knowing its length.
std::optional<QIcon> icon_from_rgba(const config::RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) {
    return std::nullopt;
  }
  QImage rgba(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(rgba.copy()));
}

}  // namespace quillomar::shell::qt
