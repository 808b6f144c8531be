// SPDX-License-Identifier: MIT
// Whether a screen reader or other assistive technology is on, as the session's accessibility bus
// service says (org.a11y.Bus, properties of org.a11y.Status: ScreenReaderEnabled, IsEnabled).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dbus.h"

namespace quillomar::platform {

// Asks once, without waiting and never starting the service (a session without assistive
// technology may not run it at all), and follows the properties' changes. The first answer waits
// at most read_limit; no service, an error or no answer in time count as off.
//
// on_change runs with each state that differs from the last one given (the first answer counts as
// a change from off only when it is on); never from inside the constructor. Event-loop thread, as
// the bus; after destruction on_change does not run.
class AssistiveTechnologyStatus {
 public:
  // on_settled runs once, when settled() first turns true (after on_change, if that runs too).
  AssistiveTechnologyStatus(std::shared_ptr<Bus> bus, std::chrono::milliseconds read_limit,
                            std::function<void(bool on)> on_change, std::function<void()> on_settled = {});

  bool on() const { return screen_reader_ || enabled_; }
  // True once the first read has ended, with an answer or without.
  bool settled() const { return settled_; }

 private:
  void read();
  void take(const Value& properties);

  std::shared_ptr<Bus> bus_;
  std::chrono::milliseconds read_limit_;
  std::function<void(bool)> on_change_;
  std::function<void()> on_settled_;
  bool screen_reader_ = false;
  bool enabled_ = false;
  bool settled_ = false;
  Pending reading_;
  Subscription changes_;
};

}  // namespace quillomar::platform
