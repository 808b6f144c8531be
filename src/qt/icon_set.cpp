// SPDX-License-Identifier: MIT
#include "qt/icon_set.h"

#include <QString>

#include "qt/qt_icons.h"

namespace quillomar::shell::qt {
namespace {

QIcon make_application_icon(const config::RgbaImage& default_window_icon) {
  QIcon icon = icon_from_rgba(default_window_icon).value_or(QIcon());
  for (int size : kIconSetSizes) {
    // The configuration's own image stands for its size; the set adds the others.
    if (size == default_window_icon.width && !icon.isNull()) continue;
    icon.addFile(QStringLiteral(":/icons/%1x%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

bool same_image(const config::RgbaImage& a, const config::RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

QIcon application_icon(const std::optional<config::RgbaImage>& default_window_icon) {
  if (!default_window_icon) return {};
  // The application, its windows and its tray icon all show this icon. Handing out one shared
  // QIcon decodes each size of the set once for all of them, instead of once for each holder.
  // Made on first use and kept to the end of the process, like the application icon itself.
  struct Made {
    config::RgbaImage image;
    QIcon icon;
  };
  static auto* made = new std::optional<Made>();
  if (!*made || !same_image((*made)->image, *default_window_icon)) {
    *made = Made{*default_window_icon, make_application_icon(*default_window_icon)};
  }
  return (*made)->icon;
}

QIcon start_icon(const std::optional<config::RgbaImage>& default_window_icon) {
  if (!default_window_icon) return {};
  return icon_from_rgba(*default_window_icon).value_or(QIcon());
}

}  // namespace quillomar::shell::qt
