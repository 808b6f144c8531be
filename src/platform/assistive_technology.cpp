// SPDX-License-Identifier: MIT
#include "platform/assistive_technology.h"

#include <utility>

namespace quillomar::platform {
namespace {

constexpr char kService[] = "org.a11y.Bus";
constexpr char kPath[] = "/org/a11y/bus";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kStatus[] = "org.a11y.Status";

}  // namespace

AssistiveTechnologyStatus::AssistiveTechnologyStatus(std::shared_ptr<Bus> bus, std::chrono::milliseconds read_limit,
                                                     std::function<void(bool on)> on_change,
                                                     std::function<void()> on_settled)
    : bus_(std::move(bus)),
      read_limit_(read_limit),
      on_change_(std::move(on_change)),
      on_settled_(std::move(on_settled)) {
  changes_ = bus_->subscribe({kService, kPath, kProperties, "PropertiesChanged"}, [this](const Signal& signal) {
    const Value* interface = signal.arguments.item(0);
    const Value* changed = signal.arguments.item(1);
    const Value* invalidated = signal.arguments.item(2);
    if (!interface || interface->as_string() != kStatus) return;
    if (changed) take(*changed);
    // A property named without its value is asked for again.
    if (invalidated && !invalidated->items().empty()) read();
  });
  read();
}

void AssistiveTechnologyStatus::read() {
  MethodCall call{kService, kPath, kProperties, "GetAll", Value::tuple({Value::string(kStatus)}), false};
  reading_ = bus_->call(call, read_limit_, [this](Reply reply) {
    Pending done = std::move(reading_);
    if (reply.ok() && reply.arguments.item(0)) take(*reply.arguments.item(0));
    if (!std::exchange(settled_, true) && on_settled_) on_settled_();
  });
}

void AssistiveTechnologyStatus::take(const Value& properties) {
  const bool before = on();
  if (const Value* value = properties.find("ScreenReaderEnabled"); value && value->as_bool()) {
    screen_reader_ = *value->as_bool();
  }
  if (const Value* value = properties.find("IsEnabled"); value && value->as_bool()) enabled_ = *value->as_bool();
  if (on() != before) on_change_(on());
}

}  // namespace quillomar::platform
