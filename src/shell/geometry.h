// SPDX-License-Identifier: MIT
// Places and sizes on the desktop, in logical pixels (the desktop's device-independent
// coordinates; a monitor's scale factor turns them into device pixels). Every position, size
// and rectangle the shell reports or takes is one of these.
#pragma once

namespace quillomar::shell {

struct Position {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

struct Rect {
  Position position;
  Size size;
};

}  // namespace quillomar::shell
