// SPDX-License-Identifier: MIT
#include "connectivity/engine_probe.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "config/url.h"

namespace quillomar::connectivity {
namespace {

// One question's answer, shared with the event-loop step that gives it: the asking thread may
// have stopped waiting by then.
struct Answer {
  std::mutex mutex;
  std::condition_variable given;
  std::optional<shell::Result<shell::EngineReach>> value;
};

ProbeOutcome outcome_of(shell::EngineReach reach) {
  switch (reach) {
    case shell::EngineReach::Answered:
      return ProbeOutcome::Reached;
    case shell::EngineReach::ProxyFailed:
      return ProbeOutcome::ProxyRefused;
    case shell::EngineReach::NotReached:
      break;
  }
  return ProbeOutcome::Unreachable;
}

}  // namespace

EngineProbe engine_probe(std::shared_ptr<shell::AppHandle> app, std::string live_url, std::chrono::milliseconds limit) {
  // The probe is kept for the whole run; it must not keep the application alive past it.
  std::weak_ptr<shell::AppHandle> weak = app;
  return [weak = std::move(weak), live_url = std::move(live_url), limit]() -> std::optional<ProbeOutcome> {
    const std::shared_ptr<shell::AppHandle> app = weak.lock();
    const std::optional<config::Url> url = config::Url::parse(live_url);
    if (!app || !url) return std::nullopt;
    auto answer = std::make_shared<Answer>();
    app->check_engine_reaches(*url, limit, [answer](shell::Result<shell::EngineReach> reach) {
      std::lock_guard lock(answer->mutex);
      answer->value = std::move(reach);
      answer->given.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    // The shell ends its load at limit itself; the extra second covers the trip through the event loop.
    if (!answer->given.wait_for(lock, limit + std::chrono::seconds(1), [&] { return answer->value.has_value(); })) {
      return ProbeOutcome::Unreachable;
    }
    if (!answer->value->ok()) return std::nullopt;
    return outcome_of(answer->value->value());
  };
}

}  // namespace quillomar::connectivity
