// SPDX-License-Identifier: MIT
// The user's zoom of the program's page: Ctrl and the wheel, or a touchpad pinch, over a window
// move its page through the zoom steps; the level holds for every page the window shows (the live
// platform and the offline page alike), is shown briefly over the page while it changes, and is
// remembered for the next start. The keyboard does not zoom.
#pragma once

#include <functional>

#include "shell/shell.h"
#include "zoom/zoom_levels.h"

namespace quillomar::zoom {

// Event-loop thread only: the shell reports gestures there, and the setup step applies the level.
class PageZoom {
 public:
  // level: the remembered one (read_zoom_level). save is called with each new level the user
  // chooses; it must not block (ZoomFileWriter::save).
  PageZoom(int level, std::function<void(int)> save);

  int level() const { return level_; }
  // Gives window the current level, without the overlay: the start of a window.
  void apply(shell::Window& window) const;
  // A gesture over window's page. A change of level goes to the window and its overlay and is
  // saved; a gesture that finds the level at its end already shows the overlay alone.
  void on_gesture(shell::Window& window, const shell::ZoomGesture& gesture);

 private:
  void move_to(shell::Window& window, int level);

  int level_;
  std::function<void(int)> save_;
  WheelSteps wheel_;
  Pinch pinch_;
};

}  // namespace quillomar::zoom
