// SPDX-License-Identifier: MIT
// The mark on the console lines that one of the program's own page scripts writes for the program
// to read: "<name>-<32 hex digits>:". The digits are new for every script made, from the system's
// random source, so a page cannot write a line that passes for one of the program's.
#pragma once

#include <QRandomGenerator>
#include <QString>

namespace quillomar::shell::qt {

inline QString console_tag(const QString& name) {
  quint64 parts[2];
  QRandomGenerator::system()->fillRange(parts);
  return QStringLiteral("%1-%2%3:")
      .arg(name)
      .arg(parts[0], 16, 16, QChar('0'))
      .arg(parts[1], 16, 16, QChar('0'));
}

}  // namespace quillomar::shell::qt
