// SPDX-License-Identifier: MIT
#include "qt/assistive_technology.h"

#include <QByteArray>
#include <string>
#include <utility>

#include "base/command_switches.h"

namespace quillomar::shell::qt {
namespace {

// The engine's switch for building renderers' accessible trees from their start.
constexpr char kRendererAccessibility[] = "--force-renderer-accessibility";
constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
// Without this variable the engine on Linux hands no page to the toolkit's accessibility bridge.
constexpr char kEngineAccessibility[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

}  // namespace

AssistiveTechnology::AssistiveTechnology(std::chrono::milliseconds read_limit, QObject* parent)
    : QObject(parent), read_limit_(read_limit) {
  connecting_ = platform::connect_session_bus(read_limit, [this](base::Result<std::shared_ptr<platform::Bus>> bus) {
    // The request moves into a local that ends with this callback, so connecting_ no longer holds
    // it while the status object below takes over.
    platform::Pending done = std::move(connecting_);
    if (!bus) {
      // Without a bus status_ stays null and on() keeps answering false, but those waiting in
      // when_settled must still be let go.
      settled_.happen();
      return;
    }
    status_ = std::make_unique<platform::AssistiveTechnologyStatus>(
        bus.value(), read_limit_, [this](bool on) { changed(on); }, [this] { settled_.happen(); });
  });
}

AssistiveTechnology::~AssistiveTechnology() = default;

void AssistiveTechnology::when_settled(std::function<void()> done) { settled_.add(std::move(done)); }

bool AssistiveTechnology::on() const { return status_ && status_->on(); }

// Keeps in told_ what the engine was started with: if true, changed() has nothing left to report.
// turned_on_late must be callable, as changed() calls it without a test.
bool AssistiveTechnology::engine_starts(std::function<void()> turned_on_late) {
  turned_on_late_ = std::move(turned_on_late);
  engine_started_ = true;
  told_ = on();
  return told_;
}

void AssistiveTechnology::changed(bool on) {
  // The exchange comes last, so told_ is set only by an "on" after the engine's start. Started
  // while off, then on, off, on: turned_on_late_ runs once, at the first "on".
  if (!on || !engine_started_ || std::exchange(told_, true)) return;
  turned_on_late_();
}

void prepare_engine_accessibility(bool on) {
  if (!on) return;
  qputenv(kEngineAccessibility, "1");
  // Starts from the variable's present value, because the qputenv below replaces the whole of it.
  const std::string flags = base::with_switch(qgetenv(kEngineFlags).toStdString(), kRendererAccessibility, true);
  qputenv(kEngineFlags, QByteArray::fromStdString(flags));
}

}  // namespace quillomar::shell::qt
