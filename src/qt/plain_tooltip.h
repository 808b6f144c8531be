// SPDX-License-Identifier: MIT
// A tooltip shown as the text it is. Qt takes a tooltip that looks like markup for rich text, and
// tray tooltips carry what pages chose (download names, a page's tray icon text): such a text is
// given to Qt as plain text made into rich text, so it shows its angle brackets and loads nothing.
#pragma once

#include <QString>
#include <QTextDocument>

namespace quillomar::shell::qt {

inline QString plain_tooltip(const QString& text) {
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

}  // namespace quillomar::shell::qt
