// SPDX-License-Identifier: MIT
// The way the program's notices reach the desktop's notification service, as plain rules: which
// notices go out one by one and which are merged into one summary notice, which desktop notice a
// withdrawal closes (also when it comes before the service has named the notice), and whom a
// notice the desktop let go is reported to. The caller carries the answered steps out, in order,
// on the service it talks to; nothing here talks to a desktop or reads a clock.
//
// Event-loop thread only (one caller, no lock). Times are the caller's steady clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace quillomar::notifications {

using NoticeId = std::uint64_t;   // the program's own: never 0, never reused
using DesktopId = std::uint32_t;  // the notification service's; 0: not named (yet)
using TimePoint = std::chrono::steady_clock::time_point;

// The summary notice's own id, never one of the caller's.
inline constexpr NoticeId kSummaryId = UINT64_MAX;

struct DeliveryLimits {
  // At most this many notices reach the desktop one by one within any stretch of `window`;
  // later ones are merged into the summary.
  std::size_t burst = 10;
  std::chrono::milliseconds window{5000};
  // The summary is sent again (in its own place) with its new count at most this often.
  std::chrono::milliseconds summary_interval{1000};
  // The most notices the summary holds; beyond it the oldest one is let go (Dismissed).
  std::size_t summary_cap = 1000;
};

// What chat clients do under a flood of messages: a handful one by one, the rest counted.
inline constexpr DeliveryLimits kDeliveryLimits{};

struct Step {
  enum class Kind {
    Send,         // give notice `id` to the service in place of its notice `replaces` (0: a new one)
    SendSummary,  // give the summary of `merged` notices, the newest `id`, in place of `replaces`
    Close,        // take the service's notice `desktop_id` off the desktop
    Dismissed,    // notice `id` left the desktop without the program's doing: tell its owner
    Fallback,     // no service took notice `id` (or the summary): show it another way, if any
  };
  Kind kind;
  NoticeId id = 0;
  DesktopId desktop_id = 0;
  DesktopId replaces = 0;
  std::size_t merged = 0;
  bool operator==(const Step&) const = default;
};

using Steps = std::vector<Step>;

// What NoticeFlow keeps of each notice and of its summary (outside the class, so that an optional
// of them is complete where the class declares it).
namespace flow_state {
enum class State { Sending, Shown, Merged };
struct Entry {
  State state = State::Sending;
  DesktopId desktop_id = 0;
  bool close_when_named = false;
};
struct Summary {
  DesktopId desktop_id = 0;
  bool sending = false;
  bool close_when_named = false;
  bool changed = false;  // its count changed since it was last sent
  TimePoint last_sent{};
};
}  // namespace flow_state

class NoticeFlow {
 public:
  explicit NoticeFlow(DeliveryLimits limits = kDeliveryLimits) : limits_(limits) {}

  // A new notice id, in place of the notice replaces (0: none) when that is still known. Goes
  // out at once while the rate allows, else into the summary. An unpaced notice (the program's
  // own, which are few and each worth reading) always goes out alone and is not counted.
  Steps add(NoticeId id, NoticeId replaces, TimePoint now, bool paced = true);
  // The program takes notice id back (the page closed it): closed on the desktop now, or as soon
  // as the service names it; taken out of the summary. No Dismissed for it.
  Steps withdraw(NoticeId id, TimePoint now);
  // The service named the notice id (or the summary, kSummaryId) that a Send made.
  Steps answered(NoticeId id, DesktopId desktop_id, TimePoint now);
  // A Send for id found no service: a Fallback for it unless it was withdrawn meanwhile; from then
  // on the caller follows it alone. A summary that found none lets its notices go (Dismissed).
  Steps failed(NoticeId id);
  // The service reports its notice closed; by_program: through a Close step.
  Steps closed(DesktopId desktop_id, bool by_program);
  // Called at due(): sends the summary's new count when it changed.
  Steps tick(TimePoint now);

  // When tick() has work next; nothing while it has none.
  std::optional<TimePoint> due() const;
  // The notice behind the service's desktop_id (kSummaryId for the summary); nothing if unknown.
  std::optional<NoticeId> find(DesktopId desktop_id) const;
  // The newest notice the summary holds; nothing when it holds none.
  std::optional<NoticeId> newest_merged() const;
  // How many notices the program still follows (bounded by what the desktop shows plus the cap).
  std::size_t size() const { return entries_.size(); }

 private:
  using State = flow_state::State;
  using Entry = flow_state::Entry;
  using Summary = flow_state::Summary;

  bool rate_allows(TimePoint now);
  void merge(NoticeId id, Steps& steps);
  void summary_changed(TimePoint now, Steps& steps);
  void send_summary(TimePoint now, Steps& steps);
  void close_summary(Steps& steps);
  void unmerge(NoticeId id);

  DeliveryLimits limits_;
  std::map<NoticeId, Entry> entries_;
  std::deque<TimePoint> sent_;     // the one-by-one sends within the last window
  std::deque<NoticeId> merged_;    // the summary's notices, oldest first
  std::optional<Summary> summary_;  // on the desktop, or on its way there
};

}  // namespace quillomar::notifications
