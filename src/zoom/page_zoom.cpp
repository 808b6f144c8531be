// SPDX-License-Identifier: MIT
#include "zoom/page_zoom.h"

namespace quillomar::zoom {

// Turns zoom gestures into one stored level. Wheel turns step from the current level, a pinch
// works from the level it began at, and both end in move_to, which sets the level, the window and
// the saved value together.
PageZoom::PageZoom(int level, std::function<void(int)> save) : level_(nearest_step(level)), save_(std::move(save)) {}

void PageZoom::apply(shell::Window& window) const { (void)window.set_zoom_factor(zoom_factor(level_)); }

void PageZoom::on_gesture(shell::Window& window, const shell::ZoomGesture& gesture) {
  using Kind = shell::ZoomGesture::Kind;
  switch (gesture.kind) {
    case Kind::Wheel:
      // At level 100 with nothing pending, a delta of 240 gives two steps and so 125; a delta of
      // 60 gives none and shows nothing.
      if (const int steps = wheel_.add(gesture.wheel_delta); steps != 0) move_to(window, step_from(level_, steps));
      return;
    case Kind::PinchBegin:
      pinch_.begin(level_);
      return;
    case Kind::Pinch: {
      const int level = pinch_.update(level_, gesture.magnification);
      if (level != level_) move_to(window, level);
      return;
    }
    case Kind::PinchEnd:
      pinch_.end();
      return;
  }
}

void PageZoom::move_to(shell::Window& window, int level) {
  // Errors are dropped: a window that cannot zoom keeps its page as it is.
  if (level != level_) {
    level_ = level;
    (void)window.set_zoom_factor(zoom_factor(level_));
    if (save_) save_(level_);
  }
  (void)window.show_brief_overlay(level_text(level_));
}

}  // namespace quillomar::zoom
