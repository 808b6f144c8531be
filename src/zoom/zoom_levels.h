// SPDX-License-Identifier: MIT
// The page's zoom levels and how the user's wheel and pinch gestures move between them. Levels are
// whole percentages; the page is only ever shown at one of kZoomSteps.
#pragma once

#include <array>
#include <string>

namespace quillomar::zoom {

// The steps browsers use, smallest first. 100 is the page's own size.
inline constexpr std::array<int, 13> kZoomSteps = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
inline constexpr int kDefaultLevel = 100;

// One notch of a mouse wheel, in the desktop's eighths of a degree.
inline constexpr int kWheelNotch = 120;

// The step nearest to percent (the lower one of two as near); the smallest or largest step for a
// percent beyond them.
int nearest_step(double percent);

// The step that lies count steps above level (below it for a negative count), held at the
// smallest and largest step. A level between two steps counts as the nearest step.
int step_from(int level, int count);

// The page's zoom factor at level: 1.0 for 100, two thirds for 67.
double zoom_factor(int level);

// What the overlay shows for level: "110%".
std::string level_text(int level);

// Turns wheel turns into whole steps. A mouse sends a notch at a time; a touchpad sends many small
// turns, which add up to a step once they reach a notch. Turning the other way starts over, so a
// remainder left from zooming in never takes away from zooming out.
class WheelSteps {
 public:
  // delta: eighths of a degree, positive away from the user (zoom in). Answers the whole steps
  // the turns add up to now (positive: in), keeping the rest for the next turn.
  int add(int delta);

 private:
  int pending_ = 0;
};

// A pinch moves the level to the step nearest to the level it began at times the pinch's whole
// magnification, so pinching in and back out again ends where it began.
class Pinch {
 public:
  void begin(int level);
  // magnification: the change since the previous report, 0.1 for 10 % larger. A report without a
  // begin starts a pinch at level. Answers the level the pinch asks for now.
  int update(int level, double magnification);
  void end();

 private:
  bool active_ = false;
  int start_level_ = kDefaultLevel;
  double scale_ = 1.0;
};

}  // namespace quillomar::zoom
