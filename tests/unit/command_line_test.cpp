// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillomar::app {
namespace {

using Action = CommandLine::Action;

// Checks the command line in its two stages, each with a table of cases. parse_command_line turns
// the arguments into an action, a hidden flag and an error text without printing;
// answer_command_line takes that result, writes to the streams it is given and returns an exit
// status, or nothing when the program should go on and run. The remaining tests cover the usage
// text and the step from argc and argv to the list of arguments that the parser takes.
struct ParseRow {
  const char* name;
  std::vector<std::string_view> arguments;
  Action action;
  bool hidden;
  std::string error;  // for Misuse
};

class Parse : public ::testing::TestWithParam<ParseRow> {};

// The error is compared in every row, so it must be empty whenever the action is not Misuse. The
// hidden flag is kept even when a later option decides the action: "--hidden --help" gives Help
// with hidden set.
TEST_P(Parse, ReadsTheArgumentsLeftToRight) {
  const ParseRow& row = GetParam();
  const CommandLine line = parse_command_line(row.arguments);
  EXPECT_EQ(line.action, row.action);
  EXPECT_EQ(line.hidden, row.hidden);
  EXPECT_EQ(line.error, row.error);
}

// The first argument that decides the action ends the reading: "--help --bogus" answers Help,
// while "--bogus --help" is a misuse. After "--" options lose their meaning, and as no plain
// argument is accepted, "--help" or a second "--" there is refused as an argument. A lone "-"
// counts as an argument, not an option, and "-hV" is looked up whole instead of letter by letter.
INSTANTIATE_TEST_SUITE_P(
    Rows, Parse,
    ::testing::Values(
        ParseRow{"NoArguments", {}, Action::Run, false, ""},
        ParseRow{"Hidden", {"--hidden"}, Action::Run, true, ""},
        ParseRow{"HiddenTwice", {"--hidden", "--hidden"}, Action::Run, true, ""},
        ParseRow{"Help", {"--help"}, Action::Help, false, ""},
        ParseRow{"ShortHelp", {"-h"}, Action::Help, false, ""},
        ParseRow{"Version", {"--version"}, Action::Version, false, ""},
        ParseRow{"HiddenThenHelp", {"--hidden", "--help"}, Action::Help, true, ""},
        ParseRow{"HelpThenVersionAnswersTheFirst", {"--help", "--version"}, Action::Help, false, ""},
        ParseRow{"VersionThenHelpAnswersTheFirst", {"--version", "--help"}, Action::Version, false, ""},
        ParseRow{"HelpBeforeAnUnknownOptionAnswers", {"--help", "--bogus"}, Action::Help, false, ""},
        ParseRow{"UnknownOptionBeforeHelpIsAMisuse", {"--bogus", "--help"}, Action::Misuse, false,
                 "unknown option '--bogus'"},
        ParseRow{"UnknownLongOption", {"--hide"}, Action::Misuse, false, "unknown option '--hide'"},
        ParseRow{"UnknownShortOption", {"-x"}, Action::Misuse, false, "unknown option '-x'"},
        ParseRow{"OptionWithAValue", {"--hidden=yes"}, Action::Misuse, false, "unknown option '--hidden=yes'"},
        ParseRow{"OptionsAreCaseSensitive", {"--HELP"}, Action::Misuse, false, "unknown option '--HELP'"},
        ParseRow{"ShortOptionsDoNotCombine", {"-hV"}, Action::Misuse, false, "unknown option '-hV'"},
        ParseRow{"PlainArgument", {"file.txt"}, Action::Misuse, false, "unexpected argument 'file.txt'"},
        ParseRow{"LoneDash", {"-"}, Action::Misuse, false, "unexpected argument '-'"},
        ParseRow{"EmptyArgument", {""}, Action::Misuse, false, "unexpected empty argument"},
        ParseRow{"EmptyArgumentAfterHidden", {"--hidden", ""}, Action::Misuse, false, "unexpected empty argument"},
        ParseRow{"DoubleDashAlone", {"--"}, Action::Run, false, ""},
        ParseRow{"HiddenThenDoubleDash", {"--hidden", "--"}, Action::Run, true, ""},
        ParseRow{"OptionAfterDoubleDashIsAnArgument", {"--", "--help"}, Action::Misuse, false,
                 "unexpected argument '--help'"},
        ParseRow{"DoubleDashTwice", {"--", "--"}, Action::Misuse, false, "unexpected argument '--'"},
        ParseRow{"EmptyArgumentAfterDoubleDash", {"--", ""}, Action::Misuse, false, "unexpected empty argument"}),
    [](const auto& info) { return std::string(info.param.name); });

// What each kind of line prints, where, and the exit status.
struct AnswerRow {
  const char* name;
  std::vector<std::string_view> arguments;
  // nullopt means that the line asks for no answer and the program goes on to run; 0 follows help
  // or version, 2 a misuse.
  std::optional<int> status;
  std::string out;
  std::string err;
};

class Answer : public ::testing::TestWithParam<AnswerRow> {};

TEST_P(Answer, PrintsOnTheRightStreamAndGivesTheStatus) {
  const AnswerRow& row = GetParam();
  std::ostringstream out;
  std::ostringstream err;
  // Both streams are captured and compared, so text sent to the wrong one fails twice: missing in
  // one, unexpected in the other.
  EXPECT_EQ(answer_command_line(parse_command_line(row.arguments), out, err), row.status);
  EXPECT_EQ(out.str(), row.out);
  EXPECT_EQ(err.str(), row.err);
}

// Usage appears in both outcomes but on different streams: alone on out when it was asked for, and
// on err after the line with the reason when the arguments were wrong.
INSTANTIATE_TEST_SUITE_P(
    Rows, Answer,
    ::testing::Values(AnswerRow{"RunPrintsNothing", {}, std::nullopt, "", ""},
                      AnswerRow{"HiddenPrintsNothing", {"--hidden"}, std::nullopt, "", ""},
                      AnswerRow{"Help", {"--help"}, 0, usage_text(), ""},
                      AnswerRow{"Version", {"--version"}, 0, "Quillomar Desktop 0.1.0\n", ""},
                      AnswerRow{"UnknownOption", {"--bogus"}, 2, "",
                                "quillomar-desktop: unknown option '--bogus'\n" + usage_text()},
                      AnswerRow{"EmptyArgument", {""}, 2, "",
                                "quillomar-desktop: unexpected empty argument\n" + usage_text()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Usage, NamesTheProgramAndEveryOption) {
  const std::string usage = usage_text();
  // rfind with position 0 can match only at the very start, so this tests for a prefix without
  // searching the whole text.
  EXPECT_EQ(usage.rfind("Usage: quillomar-desktop [--hidden]\n", 0), 0u);
  // The two spaces before and the one after tie the match to an entry in the option list; the
  // "[--hidden]" of the first line does not count.
  for (const char* option : {"--hidden", "-h, --help", "--version"}) {
    EXPECT_NE(usage.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  EXPECT_NE(usage.find("Ctrl+Alt+Q"), std::string::npos) << "the desktop-wide key";
}

TEST(Arguments, SkipTheProgramName) {
  char program[] = "quillomar-desktop";
  char hidden[] = "--hidden";
  char empty[] = "";
  char* argv[] = {program, hidden, empty, nullptr};
  // argc leaves out the closing null pointer. The empty argument is kept, not dropped, so that the
  // parser can refuse it.
  EXPECT_EQ(command_line_arguments(3, argv), (std::vector<std::string_view>{"--hidden", ""}));
  // With an argc of 1 only the program name counts, even though the array holds more entries.
  EXPECT_TRUE(command_line_arguments(1, argv).empty());
}

}  // namespace
}  // namespace quillomar::app
