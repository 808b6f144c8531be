// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <optional>

#include "config/context.h"

namespace quillomar::shell::qt {

// One image as an icon of its own size (the pixels are copied), or nothing when it does not hold
// width x height RGBA pixels.
std::optional<QIcon> icon_from_rgba(const config::RgbaImage& image);

}  // namespace quillomar::shell::qt
