// SPDX-License-Identifier: MIT
#include "permissions/permission_requests.h"

#include "shell/window_lifecycle.h"
#include "config/settings.h"

namespace quillomar::permissions {

// Requests the policy settles are answered on the spot; the others queue in pending_, with asking_
// ensuring that one question is open at a time. on_answer() removes the front request, records the
// choice, answers the waiting requests it settles and starts the next question.
void PermissionRequests::request(config::PageAddress origin, Feature feature, Answer answer) {
  const Decision decision = policy_.decide(origin, feature);
  if (decision != Decision::Ask) {
    answer(decision == Decision::Grant);
    return;
  }
  pending_.push_back({std::move(origin), feature, std::move(answer)});
  if (!asking_) ask_front();
}

void PermissionRequests::ask_front() {
  if (pending_.empty()) return;
  asking_ = true;
  // A dialog over a hidden window would be asked of nobody.
  if (auto window = app_->get_window(config::kMainWindowLabel)) {
    const shell::Result<bool> visible = window->is_visible();
    if (!visible || !visible.value()) shell::reveal_main_window(*window);
  }
  const Pending& front = pending_.front();
  const auto question = question_text(front.origin, front.feature, context_);
  // The prompt may answer before ask returns, which removes the front request, so front must not
  // be used after this call.
  prompt_.ask(question.value_or(front.origin.text), [this](bool allowed) { on_answer(allowed); });
}

void PermissionRequests::on_answer(bool allowed) {
  if (!asking_ || pending_.empty()) return;
  Pending asked = std::move(pending_.front());
  pending_.pop_front();
  asking_ = false;
  // Must precede the loop below, whose decide() calls read this answer.
  policy_.remember(asked.origin, asked.feature, allowed);

  // The answer may settle others waiting for the same origin and feature.
  std::deque<Pending> still_open;
  std::vector<Pending> settled;
  for (Pending& waiting : pending_) {
    if (policy_.decide(waiting.origin, waiting.feature) == Decision::Ask) {
      still_open.push_back(std::move(waiting));
    } else {
      settled.push_back(std::move(waiting));
    }
  }
  pending_ = std::move(still_open);

  // Callbacks run once the queue and asking_ are up to date, because one may call request() again.
  asked.answer(allowed);
  for (Pending& waiting : settled) waiting.answer(policy_.decide(waiting.origin, waiting.feature) == Decision::Grant);
  // Such a call may already have opened a question.
  if (!asking_) ask_front();
}

}  // namespace quillomar::permissions
