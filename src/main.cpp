// SPDX-License-Identifier: MIT
#include <iostream>

#include "app/command_line.h"
#include "app/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments = quillomar::app::command_line_arguments(argc, argv);
  const quillomar::app::CommandLine line = quillomar::app::parse_command_line(arguments);
  // Help, version and misuse are answered here, before the single-instance check.
  if (std::optional<int> status = quillomar::app::answer_command_line(line, std::cout, std::cerr)) return *status;
  quillomar::app::run({.start_hidden = line.hidden});
  return 0;
}
