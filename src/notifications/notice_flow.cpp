// SPDX-License-Identifier: MIT
#include "notifications/notice_flow.h"

namespace quillomar::notifications {

bool NoticeFlow::rate_allows(TimePoint now) {
  while (!sent_.empty() && sent_.front() + limits_.window <= now) sent_.pop_front();
  if (sent_.size() >= limits_.burst) return false;
  sent_.push_back(now);
  return true;
}

Steps NoticeFlow::add(NoticeId id, NoticeId replaces, TimePoint now, bool paced) {
  Steps steps;
  DesktopId in_place = 0;
  bool summary_touched = false;
  if (auto old = entries_.find(replaces); replaces != 0 && old != entries_.end()) {
    switch (old->second.state) {
      case State::Shown:
        in_place = old->second.desktop_id;
        entries_.erase(old);
        break;
      case State::Sending:
        // Its desktop id is not known yet, so nothing can take its place: closed once named.
        old->second.close_when_named = true;
        break;
      case State::Merged:
        unmerge(replaces);
        entries_.erase(old);
        summary_touched = true;
        break;
    }
  }
  if (!paced || rate_allows(now)) {
    entries_[id] = Entry{State::Sending};
    steps.push_back({Step::Kind::Send, id, 0, in_place});
  } else {
    if (in_place != 0) steps.push_back({Step::Kind::Close, 0, in_place});
    merge(id, steps);
    summary_touched = true;
  }
  if (summary_touched) summary_changed(now, steps);
  return steps;
}

void NoticeFlow::merge(NoticeId id, Steps& steps) {
  entries_[id] = Entry{State::Merged};
  merged_.push_back(id);
  if (merged_.size() <= limits_.summary_cap) return;
  const NoticeId oldest = merged_.front();
  merged_.pop_front();
  entries_.erase(oldest);
  steps.push_back({Step::Kind::Dismissed, oldest});
}

void NoticeFlow::unmerge(NoticeId id) {
  for (auto it = merged_.begin(); it != merged_.end(); ++it) {
    if (*it == id) {
      merged_.erase(it);
      return;
    }
  }
}

void NoticeFlow::summary_changed(TimePoint now, Steps& steps) {
  if (merged_.empty()) {
    close_summary(steps);
    return;
  }
  if (!summary_) {
    summary_.emplace();
    send_summary(now, steps);
    return;
  }
  summary_->close_when_named = false;  // it holds notices again
  summary_->changed = true;
  if (!summary_->sending && now >= summary_->last_sent + limits_.summary_interval) send_summary(now, steps);
}

void NoticeFlow::send_summary(TimePoint now, Steps& steps) {
  steps.push_back({Step::Kind::SendSummary, merged_.back(), 0, summary_->desktop_id, merged_.size()});
  summary_->sending = true;
  summary_->changed = false;
  summary_->last_sent = now;
}

void NoticeFlow::close_summary(Steps& steps) {
  if (!summary_) return;
  if (summary_->sending) {
    summary_->close_when_named = true;
    return;
  }
  if (summary_->desktop_id != 0) steps.push_back({Step::Kind::Close, 0, summary_->desktop_id});
  summary_.reset();
}

Steps NoticeFlow::withdraw(NoticeId id, TimePoint now) {
  Steps steps;
  auto found = entries_.find(id);
  if (found == entries_.end()) return steps;
  switch (found->second.state) {
    case State::Shown:
      steps.push_back({Step::Kind::Close, 0, found->second.desktop_id});
      entries_.erase(found);
      break;
    case State::Sending:
      found->second.close_when_named = true;  // a close that came before the service's answer
      break;
    case State::Merged:
      unmerge(id);
      entries_.erase(found);
      summary_changed(now, steps);
      break;
  }
  return steps;
}

Steps NoticeFlow::answered(NoticeId id, DesktopId desktop_id, TimePoint now) {
  Steps steps;
  if (id == kSummaryId) {
    if (!summary_ || !summary_->sending) return steps;
    summary_->sending = false;
    summary_->desktop_id = desktop_id;
    if (summary_->close_when_named) {
      steps.push_back({Step::Kind::Close, 0, desktop_id});
      summary_.reset();
    } else {
      steps = tick(now);
    }
    return steps;
  }
  auto found = entries_.find(id);
  if (found == entries_.end() || found->second.state != State::Sending) return steps;
  if (found->second.close_when_named) {
    steps.push_back({Step::Kind::Close, 0, desktop_id});
    entries_.erase(found);
    return steps;
  }
  found->second.state = State::Shown;
  found->second.desktop_id = desktop_id;
  return steps;
}

Steps NoticeFlow::failed(NoticeId id) {
  Steps steps;
  if (id == kSummaryId) {
    if (!summary_ || !summary_->sending) return steps;
    for (NoticeId merged : merged_) {
      entries_.erase(merged);
      steps.push_back({Step::Kind::Dismissed, merged});
    }
    merged_.clear();
    summary_.reset();
    return steps;
  }
  auto found = entries_.find(id);
  if (found == entries_.end() || found->second.state != State::Sending) return steps;
  if (!found->second.close_when_named) steps.push_back({Step::Kind::Fallback, id});
  entries_.erase(found);
  return steps;
}

Steps NoticeFlow::closed(DesktopId desktop_id, bool by_program) {
  Steps steps;
  const std::optional<NoticeId> id = find(desktop_id);
  if (!id) return steps;
  if (*id == kSummaryId) {
    // The user dismissed the summary: every notice it held is gone from the desktop.
    for (NoticeId merged : merged_) {
      entries_.erase(merged);
      if (!by_program) steps.push_back({Step::Kind::Dismissed, merged});
    }
    merged_.clear();
    if (summary_->sending) {
      // An update is on its way in place of the closed notice; the service makes it a new one,
      // which is closed once named (or, when notices are merged meanwhile, updated in place).
      summary_->desktop_id = 0;
      summary_->close_when_named = true;
      summary_->changed = false;
    } else {
      summary_.reset();
    }
    return steps;
  }
  entries_.erase(*id);
  if (!by_program) steps.push_back({Step::Kind::Dismissed, *id});
  return steps;
}

Steps NoticeFlow::tick(TimePoint now) {
  Steps steps;
  if (const std::optional<TimePoint> at = due(); at && now >= *at) send_summary(now, steps);
  return steps;
}

std::optional<TimePoint> NoticeFlow::due() const {
  if (!summary_ || !summary_->changed || summary_->sending || summary_->desktop_id == 0) return std::nullopt;
  return summary_->last_sent + limits_.summary_interval;
}

std::optional<NoticeId> NoticeFlow::find(DesktopId desktop_id) const {
  if (desktop_id == 0) return std::nullopt;
  if (summary_ && summary_->desktop_id == desktop_id) return kSummaryId;
  for (const auto& [id, entry] : entries_) {
    if (entry.state == State::Shown && entry.desktop_id == desktop_id) return id;
  }
  return std::nullopt;
}

std::optional<NoticeId> NoticeFlow::newest_merged() const {
  if (merged_.empty()) return std::nullopt;
  return merged_.back();
}

}  // namespace quillomar::notifications
