// SPDX-License-Identifier: MIT
// Whether a screen reader or other assistive technology is on, as the session's accessibility bus
// says, and the web engine's page accessibility set by it.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>

namespace quillomar::shell::qt {

// True when the session's accessibility bus says a screen reader or any assistive technology is
// on (org.a11y.Status: ScreenReaderEnabled or IsEnabled). Never starts the bus's service; false
// when the session has none or it does not answer within the time limit.
bool assistive_technology_on(std::chrono::milliseconds time_limit);

// Before the web engine starts (the first profile), which reads its settings once. With assistive
// technology on, the engine builds its pages' accessible trees and hands them to the toolkit's
// accessibility bridge; without, nothing changes and the engine builds none.
void prepare_engine_accessibility(bool on);

// Follows the bus's status while the program runs. The toolkit's bridge joins the accessibility
// bus only at the start, so a screen reader that starts later cannot read this run: the first time
// the status turns on when it was off at the start, turned_on runs (the program tells the user).
class AssistiveTechnologyWatch : public QObject {
  Q_OBJECT
 public:
  AssistiveTechnologyWatch(bool on_at_start, std::chrono::milliseconds time_limit, std::function<void()> turned_on,
                           QObject* parent);

 private slots:
  void status_changed(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  bool told_;
  std::chrono::milliseconds time_limit_;
  std::function<void()> turned_on_;
};

}  // namespace quillomar::shell::qt
