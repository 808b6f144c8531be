// SPDX-License-Identifier: MIT
#include "qt/desktop_minimizing.h"

#include <QGuiApplication>
#include <QStringList>
#include <array>

namespace quillomar::shell::qt {
namespace {

// The names in XDG_CURRENT_DESKTOP of desktops whose shell lists, or shows in an overview, the
// windows that are minimized.
constexpr std::array<const char*, 10> kMinimizingDesktops = {
    "GNOME", "KDE", "XFCE", "LXQt", "MATE", "X-Cinnamon", "Budgie", "Unity", "Pantheon", "COSMIC"};

}  // namespace

bool desktop_minimizes_windows() {
  // An X11 client of a Wayland session (Xwayland) has the Wayland compositor as its window manager.
  const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ||
                       qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
  if (!wayland) return true;
  const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const char* known : kMinimizingDesktops) {
    if (desktops.contains(QLatin1String(known), Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace quillomar::shell::qt
