// SPDX-License-Identifier: MIT
// Answers the web view's permission requests by the policy, asking the user where the policy
// says so: one question at a time, over the main window, which is revealed first when hidden.
#pragma once

#include <deque>
#include <vector>
#include <functional>
#include <memory>
#include <string>

#include "permissions/permission_policy.h"
#include "shell/shell.h"

namespace quillomar::permissions {

// Puts a question to the user (a modal dialog over the main window) and calls answer once with
// the choice: true for Allow, false for Don't allow or a dialog closed without a choice.
// Event-loop thread; answer may come before ask returns or later, on the event-loop thread.
class Prompt {
 public:
  virtual ~Prompt() = default;
  virtual void ask(const std::string& question, std::function<void(bool allowed)> answer) = 0;
};

// Event-loop thread only. Keeps references: context and prompt outlive it.
class PermissionRequests {
 public:
  using Answer = std::function<void(bool granted)>;

  PermissionRequests(const config::Context& context, std::shared_ptr<shell::AppHandle> app, Prompt& prompt)
      : policy_(context), context_(context), app_(std::move(app)), prompt_(prompt) {}

  // Answers the request of the page at origin for feature exactly once: at once when the policy
  // decides by itself, otherwise after the user's answer. Requests waiting behind the question
  // for the same origin and feature take its answer without a question of their own.
  void request(config::PageAddress origin, Feature feature, Answer answer);

  const PermissionPolicy& policy() const { return policy_; }

 private:
  struct Pending {
    config::PageAddress origin;
    Feature feature;
    Answer answer;
  };
  void ask_front();
  void on_answer(bool allowed);

  PermissionPolicy policy_;
  const config::Context& context_;
  std::shared_ptr<shell::AppHandle> app_;
  Prompt& prompt_;
  std::deque<Pending> pending_;  // the front one is being asked while asking_
  bool asking_ = false;
};

}  // namespace quillomar::permissions
