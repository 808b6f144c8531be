// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace quillomar::base {

// Callbacks that wait for one thing that happens once (an answer that came, a first read that
// ended): those added before it run when it happens, in the order added; those added after run at
// once, inside add(). One thread (not synchronised).
class OnceWaiters {
 public:
  void add(std::function<void()> done) {
    if (happened_) {
      done();
      return;
    }
    waiting_.push_back(std::move(done));
  }

  // Runs the waiting callbacks the first time; does nothing afterwards.
  void happen() {
    if (std::exchange(happened_, true)) return;
    for (auto& done : std::exchange(waiting_, {})) done();
  }

  bool happened() const { return happened_; }

 private:
  bool happened_ = false;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace quillomar::base
