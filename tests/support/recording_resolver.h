// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace quillomar::testing {

// Answers of any type recorded from any thread, and a wait for the first of them.
template <typename Answer>
class AnswerLog {
 public:
  void add(Answer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
    changed_.notify_all();
  }
  // The first answer, waiting up to timeout for it.
  std::optional<Answer> first(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !answers_.empty(); });
    if (answers_.empty()) return std::nullopt;
    return answers_.front();
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Answer> answers_;
};

// Records a resolver's answers ("resolve JSON" or "reject MESSAGE"), from any thread, and waits for them.
class Recording : public shell::Resolver {
 public:
  void resolve(std::string json) override { log_.add("resolve " + json); }
  void reject(std::string message) override { log_.add("reject " + message); }

  std::optional<std::string> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return log_.first(timeout);
  }
  std::size_t count() { return log_.count(); }

 private:
  AnswerLog<std::string> log_;
};

// Keeps the first answer a command gives, on the calling thread: (resolved?, JSON or message).
struct Kept : shell::Resolver {
  std::optional<std::pair<bool, std::string>> answer;
  void resolve(std::string json) override {
    if (!answer) answer = {true, std::move(json)};
  }
  void reject(std::string message) override {
    if (!answer) answer = {false, std::move(message)};
  }
};

}  // namespace quillomar::testing
