// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

#include "config/context.h"

namespace quillomar::shell::qt {

// An icon showing the decoded image; the pixels are copied. The image must hold width x height
// RGBA pixels.
QIcon icon_from_rgba(const config::RgbaImage& image);

}  // namespace quillomar::shell::qt
