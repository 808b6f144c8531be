// SPDX-License-Identifier: MIT
// The program's command line. It is read in plain C++ before the single-instance check, so
// answering --help or --version loads no toolkit and wakes no running copy.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillomar::app {

// What the user asked for on the command line.
struct CommandLine {
  enum class Action {
    Run,      // start (or wake the running copy) as usual
    Help,     // print the usage on standard output, exit 0
    Version,  // print the name and version on standard output, exit 0
    Misuse,   // print error and the usage on standard error, exit 2
  };
  Action action = Action::Run;
  bool hidden = false;  // --hidden: start with the main window hidden
  std::string error;    // for Misuse: one line saying what was wrong
};

// Reads the arguments after the program name, left to right. --help and --version answer as
// soon as they are met; the first argument that is not understood makes the line a misuse.
// "--" ends the options; the program takes no other arguments, so anything after it (or any
// argument that is not an option, an empty one too) is a misuse.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

// argv without the program name, as views.
std::vector<std::string_view> command_line_arguments(int argc, char** argv);

std::string usage_text();
std::string version_text();

// Prints what a Help, Version or Misuse line answers and returns the exit status; nothing for Run.
std::optional<int> answer_command_line(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace quillomar::app
