// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include "config/settings.h"

namespace quillomar::app {
namespace {

// Differs from the 0 that help and version return, so a calling script can tell a rejected command
// line from an answered one.
constexpr int kMisuseExitStatus = 2;

// The hidden flag is reset to false here, so a --hidden read before the mistake is not carried
// into the result.
CommandLine misuse(std::string error) { return {CommandLine::Action::Misuse, false, std::move(error)}; }

}  // namespace

// Scans left to right, and the first help, version or mistake decides: "--help --bogus" gives
// Help, while "--bogus --help" gives Misuse.
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
  CommandLine line;
  bool options_ended = false;
  for (std::string_view argument : arguments) {
    // The empty test must stay ahead of front(), which is undefined on an empty view. No
    // positional argument is accepted, so after "--" even "--hidden" is refused.
    if (options_ended || argument.empty() || argument.front() != '-' || argument == "-") {
      if (argument.empty()) return misuse("unexpected empty argument");
      return misuse("unexpected argument '" + std::string(argument) + "'");
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      return {CommandLine::Action::Help, line.hidden, {}};
    } else if (argument == "--version") {
      return {CommandLine::Action::Version, line.hidden, {}};
    } else if (argument == "--hidden") {
      // The scan goes on, since a later argument can still turn the result into help, version or
      // misuse; repeating the option changes nothing.
      line.hidden = true;
    } else {
      return misuse("unknown option '" + std::string(argument) + "'");
    }
  }
  return line;
}

// The views point into argv without copying, so its strings must outlive the result. Index 0, the
// program name, is skipped.
std::vector<std::string_view> command_line_arguments(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::string usage_text() {
  const std::string name(config::kPackageName);
  return "Usage: " + name + " [--hidden]\n" +
         "       " + name + " --help | --version\n"
         "\n"
         "Opens the Quillomar chat platform in a window of its own, with a tray icon.\n"
         "A second launch brings the running copy's window forward.\n"
         "\n"
         "Options:\n"
         "  --hidden    start with the window hidden in the tray (as at login);\n"
         "              a second launch shows it\n"
         "  -h, --help  print this help and exit\n"
         "  --version   print the name and version and exit\n"
         "\n"
         "A desktop-wide key shows and focuses the window from anywhere, or hides it when it\n"
         "has the focus: the one the desktop's dialog confirms where the desktop offers\n"
         "global shortcuts, else Ctrl+Alt+Q on X11.\n";
}

std::string version_text() {
  return std::string(config::kProductName) + " Desktop " + std::string(config::kVersion) + "\n";
}

// An empty result tells the caller to carry on starting; a number is the status to exit with.
// Requested text goes to out, complaints to err.
std::optional<int> answer_command_line(const CommandLine& line, std::ostream& out, std::ostream& err) {
  switch (line.action) {
    case CommandLine::Action::Run:
      return std::nullopt;
    case CommandLine::Action::Help:
      out << usage_text() << std::flush;
      return 0;
    case CommandLine::Action::Version:
      out << version_text() << std::flush;
      return 0;
    case CommandLine::Action::Misuse:
      err << config::kPackageName << ": " << line.error << "\n" << usage_text() << std::flush;
      return kMisuseExitStatus;
  }
  // Reached only when action holds none of the listed values, which is then treated like Run.
  return std::nullopt;
}

}  // namespace quillomar::app
