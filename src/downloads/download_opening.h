// SPDX-License-Identifier: MIT
// What the notice of a finished download offers: opening the file with the desktop's opener, or
// only showing the folder it is in.
#pragma once

#include <span>
#include <string>

namespace quillomar::downloads {

// Whether a finished download may be handed to the desktop's opener, from the MIME types the
// MIME database gives the file (those its name and its content match, each with its aliases and
// every type it inherits from). Never programs, libraries, scripts, desktop entries, Java
// archives, Windows programs and installers (which an opener would run, under Wine for one): the
// user gets their folder instead. Names compare without regard to ASCII case.
bool may_open_download(std::span<const std::string> mime_types);

}  // namespace quillomar::downloads
