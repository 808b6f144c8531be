// SPDX-License-Identifier: MIT
#include "downloads/continuation.h"

#include <gtest/gtest.h>

#include <string>

namespace quillomar::downloads {
namespace {

// Checks how a resumed download judges the server's answer, given the status, the Content-Range
// text, the bytes already kept and the recorded total, where -1 stands for a size never announced.
// The table covers the four outcomes: append, start over, complete and refused. A second test
// checks the request header that asks for the rest.
struct Answer {
  const char* name;
  int status;
  const char* content_range;
  std::int64_t recorded_total;
  ContinuationAnswer expected;
};

// Answers to a request for the bytes after the first 100 of a download.
const Answer kAnswers[] = {
    {"TheRest", 206, "bytes 100-399/400", 400, ContinuationAnswer::Append},
    {"TheRestOfASizeNeverAnnounced", 206, "bytes 100-399/400", -1, ContinuationAnswer::Append},
    {"TheRestOfAnotherSize", 206, "bytes 100-499/500", 400, ContinuationAnswer::Refused},
    {"ARangeFromElsewhere", 206, "bytes 0-399/400", 400, ContinuationAnswer::Refused},
    {"ARangeShortOfTheEnd", 206, "bytes 100-199/400", 400, ContinuationAnswer::Refused},
    {"ARangeBeyondItsTotal", 206, "bytes 100-499/400", -1, ContinuationAnswer::Refused},
    {"AnUnknownTotal", 206, "bytes 100-399/*", -1, ContinuationAnswer::Refused},
    {"PartialWithoutARange", 206, "", 400, ContinuationAnswer::Refused},
    {"AnotherUnit", 206, "items 100-399/400", 400, ContinuationAnswer::Refused},
    {"ASignedNumber", 206, "bytes +100-399/400", 400, ContinuationAnswer::Refused},
    {"TheWholeFile", 200, "", 400, ContinuationAnswer::StartOver},
    {"NothingLeftToSend", 416, "bytes */100", 100, ContinuationAnswer::Complete},
    {"NothingLeftOfAnUnknownSize", 416, "bytes */100", -1, ContinuationAnswer::Complete},
    {"NotSatisfiableForAnotherSize", 416, "bytes */50", -1, ContinuationAnswer::Refused},
    {"NotSatisfiableWithoutARange", 416, "", -1, ContinuationAnswer::Refused},
    {"Forbidden", 403, "", 400, ContinuationAnswer::Refused},
    {"NotFound", 404, "bytes 100-399/400", 400, ContinuationAnswer::Refused},
};

class Continuation : public ::testing::TestWithParam<Answer> {};

TEST_P(Continuation, UsesOnlyAnAnswerThatFitsTheKeptBytes) {
  const Answer& answer = GetParam();
  EXPECT_EQ(judge_continuation(answer.status, answer.content_range, 100, answer.recorded_total),
            answer.expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, Continuation, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// Byte positions count from 0, so the first missing byte has the number of bytes kept: after
// 200000 bytes (0 to 199999) the range starts at 200000. The open end asks for everything that
// follows.
TEST(RangeRequest, AsksForTheBytesAfterTheKeptOnes) {
  EXPECT_EQ(range_request(0), "bytes=0-");
  EXPECT_EQ(range_request(200000), "bytes=200000-");
}

}  // namespace
}  // namespace quillomar::downloads
