// SPDX-License-Identifier: MIT
// The application's icon drawn from the whole icon set, so that the window and tray icons stay
// sharp at every size and scale.
#pragma once

#include <QIcon>
#include <optional>

#include "config/context.h"

namespace quillomar::shell::qt {

// The icon set's sizes, in pixels; each is a PNG compiled into the backend as ":/icons/<n>x<n>.png".
inline constexpr int kIconSetSizes[] = {32, 48, 64, 128, 256, 512};

// The configuration's default window icon (the 32 x 32 image) with every larger size of the set
// beside it; nothing when the configuration has no default window icon.
QIcon application_icon(const std::optional<config::RgbaImage>& default_window_icon);

// The configuration's default window icon alone, which needs no decoding: what windows show
// until the whole set is given to them (the larger sizes are over a megabyte of pixels that an
// X11 window manager reads in full when the window appears).
QIcon start_icon(const std::optional<config::RgbaImage>& default_window_icon);

}  // namespace quillomar::shell::qt
