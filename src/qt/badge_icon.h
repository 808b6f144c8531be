// SPDX-License-Identifier: MIT
// An icon with the unread badge drawn over its corner, drawn afresh at every size asked for, so it
// stays sharp at every size of the icon set.
#pragma once

#include <QIcon>
#include <QString>

namespace quillomar::shell::qt {

// base with a badge: text in white on red ("1" to "99+"), or a red dot when text is empty. The
// badge has a white rim, so it stands out on light and on dark panels.
QIcon badged_icon(const QIcon& base, const QString& text);

}  // namespace quillomar::shell::qt
