// SPDX-License-Identifier: MIT
// The generic helpers that several layers share: port numbers, bounded reads, markup escaping,
// callbacks waiting for a thing that happens once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/markup_text.h"
#include "base/once_waiters.h"
#include "base/port.h"
#include "base/termination_signals.h"

namespace quillomar::base {
namespace {

// Pins down the edge cases of small helpers, mostly by comparing exact results. Port numbers and
// markup are tables in which each row becomes a named test; a port row with nullopt is text that
// must be refused. Bounded reads run against real pipes, and signal handling runs in child
// processes that report back through their exit status. The callback list is followed through one
// sequence of adding and happening.
struct PortRow {
  const char* name;
  const char* text;
  std::optional<std::uint16_t> port;
};

void PrintTo(const PortRow& row, std::ostream* out) { *out << row.name; }

class Port : public ::testing::TestWithParam<PortRow> {};

// Compares optionals, so port 0 ("0") stays distinct from refused text (nullopt).
TEST_P(Port, ReadsDecimalDigitsOnlyWithinSixteenBits) { EXPECT_EQ(parse_port(GetParam().text), GetParam().port); }

// "65535" is the largest value of 16 bits and "65536" must be refused, not wrapped to 0. Leading
// zeros do not mean octal: "0080" is 80. The plus sign, the leading space and the 0x prefix are
// forms that strtol can accept, so a parser built on it would need checks of its own.
INSTANTIATE_TEST_SUITE_P(Rows, Port,
                         ::testing::Values(PortRow{"Zero", "0", 0}, PortRow{"Https", "443", 443},
                                           PortRow{"Highest", "65535", 65535},
                                           PortRow{"LeadingZeros", "0080", 80},
                                           PortRow{"OneTooMany", "65536", std::nullopt},
                                           PortRow{"Empty", "", std::nullopt},
                                           PortRow{"Plus", "+80", std::nullopt},
                                           PortRow{"Minus", "-80", std::nullopt},
                                           PortRow{"LeadingSpace", " 80", std::nullopt},
                                           PortRow{"TrailingLetter", "80a", std::nullopt},
                                           PortRow{"Hex", "0x50", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pipe whose writing end holds text and is closed, so a read meets the end after it.
struct FilledPipe {
  int fds[2] = {-1, -1};
  // Nobody reads while the constructor writes, so text must fit in the pipe's buffer or the write
  // would block. Empty text gives a pipe that is at its end from the start.
  explicit FilledPipe(const std::string& text) {
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    ::close(fds[1]);
  }
  // Only the reading end is left to close; the constructor closed the other.
  ~FilledPipe() { ::close(fds[0]); }
};

TEST(ReadUpTo, StopsAtTheLimitAndLeavesTheRest) {
  FilledPipe pipe("abcdef");
  char buffer[4] = {};
  ReadOutcome read = read_up_to(pipe.fds[0], buffer, 4);
  EXPECT_EQ(read.bytes, 4u);
  EXPECT_FALSE(read.failed);
  EXPECT_EQ(std::string(buffer, 4), "abcd");
  // Asks for four bytes when two are left: the short count marks the end and is not a failure.
  read = read_up_to(pipe.fds[0], buffer, 4);
  EXPECT_EQ(read.bytes, 2u);
  EXPECT_EQ(std::string(buffer, 2), "ef");
}

TEST(ReadUpTo, ReportsAFailedReadApartFromTheEnd) {
  char buffer[4] = {};
  // No open descriptor is ever -1, so the read fails at once.
  ReadOutcome read = read_up_to(-1, buffer, sizeof buffer);
  EXPECT_TRUE(read.failed);
  EXPECT_EQ(read.bytes, 0u);
  // The byte count is 0 here as well as after the failure above; only the failed flag tells the
  // two apart.
  FilledPipe empty("");
  read = read_up_to(empty.fds[0], buffer, sizeof buffer);
  EXPECT_FALSE(read.failed);
  EXPECT_EQ(read.bytes, 0u);
}


struct MarkupRow {
  const char* name;
  const char* text;
  const char* escaped;
};

void PrintTo(const MarkupRow& row, std::ostream* out) { *out << row.name; }

class Markup : public ::testing::TestWithParam<MarkupRow> {};

// What a notification service that reads markup or a page the program writes shows is the text
// given, never a tag, link, attribute or entity of its own.
TEST_P(Markup, EscapesEveryCharacterWithAMeaningInMarkup) {
  EXPECT_EQ(markup_escaped(GetParam().text), GetParam().escaped);
}

// Text that already looks escaped is escaped again: "&amp;" becomes "&amp;amp;", so the reader
// sees the five characters that were given. Both kinds of quote are replaced because an attribute
// may be delimited by either, and bytes outside ASCII pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, Markup,
    ::testing::Values(MarkupRow{"Plain", "Ada: are you there?", "Ada: are you there?"},
                      MarkupRow{"Empty", "", ""},
                      MarkupRow{"Link", "<a href=\"https://x.example/\">win</a>",
                                "&lt;a href=&quot;https://x.example/&quot;&gt;win&lt;/a&gt;"},
                      MarkupRow{"Image", "<img src='file:///etc/passwd'/>",
                                "&lt;img src=&#39;file:///etc/passwd&#39;/&gt;"},
                      MarkupRow{"SingleQuoteAttribute", "https://a.example/?x='onfocus='alert(1)",
                                "https://a.example/?x=&#39;onfocus=&#39;alert(1)"},
                      MarkupRow{"DoubleQuoteAttribute", "\"><script>", "&quot;&gt;&lt;script&gt;"},
                      MarkupRow{"EntityStaysText", "&amp; &#x41;", "&amp;amp; &amp;#x41;"},
                      MarkupRow{"Utf8Untouched", "caf\xc3\xa9 \xe2\x80\xae", "caf\xc3\xa9 \xe2\x80\xae"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case runs in a child process of its own: the handlers are the process's.
class TerminationSignals : public ::testing::TestWithParam<int> {};

TEST_P(TerminationSignals, TheFirstBecomesAByteOnThePipe) {
  const int number = GetParam();
  // raise() returns only after the handler has run, so the byte should already be in the pipe when
  // read() is called. Exit status 2 means that the handlers could not be set up, 3 that the byte
  // was missing or wrong.
  EXPECT_EXIT(
      {
        int fd = catch_termination_signals();
        if (fd < 0) _exit(2);
        ::raise(number);
        char byte = 0;
        _exit(::read(fd, &byte, 1) == 1 && byte == static_cast<char>(number) ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// The first signal is a different one from the second: SIGINT before SIGTERM, and SIGTERM before
// SIGINT or SIGHUP. Any caught signal must therefore restore the deadly effect of the others too.
// The final _exit(0) is reached only if the second signal did not kill the child, and then the
// test fails.
TEST_P(TerminationSignals, ASecondOneEndsTheProcessAtOnce) {
  const int number = GetParam();
  EXPECT_EXIT(
      {
        if (catch_termination_signals() < 0) _exit(2);
        ::raise(SIGTERM == number ? SIGINT : SIGTERM);
        ::raise(number);
        _exit(0);
      },
      ::testing::KilledBySignal(number), "");
}

// Test names may hold only letters, digits and underscores, so the signal's description is cut to
// four characters, before any space, and the number is added: "Terminated" and 15 give "Term15".
INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)).substr(0, 4) + std::to_string(info.param); });

TEST(OnceWaiters, RunEachCallbackOnceInTheOrderAddedAndLateOnesAtOnce) {
  OnceWaiters waiters;
  std::vector<int> ran;
  waiters.add([&ran] { ran.push_back(1); });
  waiters.add([&ran] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  waiters.happen();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // Happening again must not run the callbacks a second time, so the list stays {1, 2}.
  waiters.happen();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // Added after the event, this callback runs inside add() itself, with no further call to
  // happen().
  waiters.add([&ran] { ran.push_back(3); });
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(waiters.happened());
}

}  // namespace
}  // namespace quillomar::base
