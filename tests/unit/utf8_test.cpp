// SPDX-License-Identifier: MIT
// One reading of UTF-8 for the whole program: the check the login agent uses and the JSON writer
// agree on every byte string, and ill-formed bytes become U+FFFD (one per maximal ill-formed part).
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "base/json.h"

namespace quillomar {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  bool valid;
  std::string written;  // the text inside the JSON string the writer makes
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

const std::string kBad = "\uFFFD";

class Utf8Reading : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Reading, CheckAndJsonWriterAgree) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(base::utf8::is_valid(c.bytes), c.valid);
  EXPECT_EQ(json::quote(c.bytes), "\"" + c.written + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Reading,
    ::testing::Values(
        Utf8Case{"empty", "", true, ""},
        Utf8Case{"ascii", "plain", true, "plain"},
        Utf8Case{"nul_is_text", std::string("a\0b", 3), true, "a\\u0000b"},
        Utf8Case{"two_bytes", "\xC3\xA9", true, "\xC3\xA9"},
        Utf8Case{"three_bytes", "\xE2\x9C\x93", true, "\xE2\x9C\x93"},
        Utf8Case{"four_bytes", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        Utf8Case{"largest_code_point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
        Utf8Case{"lead_f5", "\xF5\x80\x80\x80", false, kBad + kBad + kBad + kBad},
        Utf8Case{"lead_f8", "\xF8\x80\x80", false, kBad + kBad + kBad},
        Utf8Case{"lead_ff", "\xFF\xBF\xBF", false, kBad + kBad + kBad},
        Utf8Case{"lead_fe", "a\xFE" "b", false, "a" + kBad + "b"},
        Utf8Case{"overlong_two", "\xC0\xAF", false, kBad + kBad},
        Utf8Case{"overlong_three", "\xE0\x80\xAF", false, kBad + kBad + kBad},
        Utf8Case{"overlong_four", "\xF0\x80\x80\xAF", false, kBad + kBad + kBad + kBad},
        Utf8Case{"surrogate", "\xED\xA0\x80", false, kBad + kBad + kBad},
        Utf8Case{"above_largest", "\xF4\x90\x80\x80", false, kBad + kBad + kBad + kBad},
        Utf8Case{"lone_continuation", "a\x80" "b", false, "a" + kBad + "b"},
        Utf8Case{"cut_three_before_ascii", "\xE2\x9C" "A", false, kBad + "A"},
        Utf8Case{"cut_four_at_end", "x\xF0\x9F\x98", false, "x" + kBad},
        Utf8Case{"bad_continuation", "\xE2\x28\xA1", false, kBad + "(" + kBad}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillomar
