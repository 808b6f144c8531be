// SPDX-License-Identifier: MIT
#include "app/run.h"

int main() {
  quillomar::app::run();
  return 0;
}
