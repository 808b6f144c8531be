// SPDX-License-Identifier: MIT
// Whether a screen reader or other assistive technology is on, as the session's accessibility bus
// says, and the web engine's page accessibility kept in line with it.
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>

namespace quillomar::shell::qt {

// True when the session's accessibility bus says a screen reader or any assistive technology is
// on (org.a11y.Status: ScreenReaderEnabled or IsEnabled). Never starts the bus's service; false
// when the session has none or it does not answer within the time limit.
bool assistive_technology_on(std::chrono::milliseconds time_limit);

// Before the web engine starts (the first profile). The engine then follows the application's
// accessibility state, and when assistive technology is on already its renderers build the
// pages' accessible tree from the first page.
void prepare_engine_accessibility(bool on);

// After the engine started: keeps its page accessibility on exactly while assistive technology is
// on, following the bus's changes. While it is off the engine builds no accessible tree, even
// where the toolkit's own bridge is connected to the accessibility bus regardless.
class AssistiveTechnologyWatch : public QObject {
  Q_OBJECT
 public:
  AssistiveTechnologyWatch(bool on, std::chrono::milliseconds time_limit, QObject* parent);

 private slots:
  void status_changed(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  void apply(bool on);

  bool on_;
  std::chrono::milliseconds time_limit_;
};

}  // namespace quillomar::shell::qt
