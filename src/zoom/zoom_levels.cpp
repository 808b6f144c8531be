// SPDX-License-Identifier: MIT
#include "zoom/zoom_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quillomar::zoom {
namespace {

std::size_t index_of_nearest(double percent) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < kZoomSteps.size(); ++i) {
    if (std::abs(kZoomSteps[i] - percent) < std::abs(kZoomSteps[best] - percent)) best = i;
  }
  return best;
}

}  // namespace

int nearest_step(double percent) {
  if (!std::isfinite(percent)) return percent > 0 ? kZoomSteps.back() : kZoomSteps.front();
  return kZoomSteps[index_of_nearest(percent)];
}

int step_from(int level, int count) {
  const auto last = static_cast<long>(kZoomSteps.size()) - 1;
  const long index = std::clamp(static_cast<long>(index_of_nearest(level)) + count, 0L, last);
  return kZoomSteps[static_cast<std::size_t>(index)];
}

double zoom_factor(int level) {
  // The step shown as 67 % is two thirds, as in browsers, so that it undoes 150 % exactly.
  if (level == 67) return 2.0 / 3.0;
  return level / 100.0;
}

std::string level_text(int level) { return std::to_string(level) + "%"; }

int WheelSteps::add(int delta) {
  if ((delta > 0 && pending_ < 0) || (delta < 0 && pending_ > 0)) pending_ = 0;
  // Held within a few notches: a flood of turns from a stuck device cannot overflow it.
  pending_ = std::clamp(pending_ + std::clamp(delta, -100 * kWheelNotch, 100 * kWheelNotch), -100 * kWheelNotch,
                        100 * kWheelNotch);
  const int steps = pending_ / kWheelNotch;
  pending_ -= steps * kWheelNotch;
  return steps;
}

void Pinch::begin(int level) {
  active_ = true;
  start_level_ = level;
  scale_ = 1.0;
}

int Pinch::update(int level, double magnification) {
  if (!active_) begin(level);
  if (std::isfinite(magnification) && magnification > -1.0) scale_ *= 1.0 + magnification;
  // The steps end at 50 % and 300 %: a scale beyond what takes the start there changes nothing,
  // and keeping it bounded keeps a long pinch from running off to zero or infinity.
  const double low = static_cast<double>(kZoomSteps.front()) / start_level_;
  const double high = static_cast<double>(kZoomSteps.back()) / start_level_;
  scale_ = std::clamp(scale_, low, high);
  return nearest_step(start_level_ * scale_);
}

void Pinch::end() { active_ = false; }

}  // namespace quillomar::zoom
