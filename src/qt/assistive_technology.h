// SPDX-License-Identifier: MIT
// Whether a screen reader or other assistive technology is on, as the session's accessibility bus
// says, and the web engine's page accessibility set by it.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "base/once_waiters.h"
#include "platform/assistive_technology.h"
#include "platform/dbus.h"

namespace quillomar::shell::qt {

// Asks the accessibility bus at once, without waiting for it (platform::AssistiveTechnologyStatus:
// never starts its service; off when there is none or no answer within read_limit), and follows its
// status. The toolkit's bridge joins the accessibility bus only at the start and the engine takes
// page accessibility only as it starts, so a screen reader that starts later cannot read this run:
// the first time the status turns on after the engine started without it, turned_on_late runs (the
// program tells the user). Event-loop thread; a child of parent.
class AssistiveTechnology : public QObject {
  Q_OBJECT
 public:
  AssistiveTechnology(std::chrono::milliseconds read_limit, QObject* parent);
  ~AssistiveTechnology() override;

  // Runs done once the bus has answered or the first read has ended without an answer.
  void when_settled(std::function<void()> done);
  // Whether it is on now, as far as known (off until the bus has answered).
  bool on() const;
  // The engine starts now with page accessibility as on() says; returns that. turned_on_late is
  // what runs if it turns on afterwards.
  bool engine_starts(std::function<void()> turned_on_late);

 private:
  void changed(bool on);

  std::chrono::milliseconds read_limit_;
  std::function<void()> turned_on_late_;
  platform::Pending connecting_;
  std::unique_ptr<platform::AssistiveTechnologyStatus> status_;
  base::OnceWaiters settled_;
  bool engine_started_ = false;
  bool told_ = false;
};

// Before the web engine starts (the first profile), which reads its settings once. With assistive
// technology on, the engine builds its pages' accessible trees and hands them to the toolkit's
// accessibility bridge; without, nothing changes and the engine builds none.
void prepare_engine_accessibility(bool on);

}  // namespace quillomar::shell::qt
