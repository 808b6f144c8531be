// SPDX-License-Identifier: MIT
#include "qt/dock_badge.h"

#import <AppKit/AppKit.h>

namespace quillomar::shell::qt {

void show_dock_badge(const QString& text, bool shown) {
  // The dock shows a label; a single space gives the plain red mark.
  NSString* label = !shown ? nil : text.isEmpty() ? @" " : text.toNSString();
  [[NSApp dockTile] setBadgeLabel:label];
}

}  // namespace quillomar::shell::qt
