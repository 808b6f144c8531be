// SPDX-License-Identifier: MIT
#include "qt/icon_set.h"

#include <QString>

#include "qt/qt_icons.h"

namespace quillomar::shell::qt {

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
