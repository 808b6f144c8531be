// SPDX-License-Identifier: MIT
// The unread count: reading it from a title, what the badge shows, the badging calls as the
// injected script reports them, and which source wins over a document's life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unread/unread_count.h"

namespace quillomar::unread {
namespace {

// Runs tables of inputs through the readers of titles and badging calls and through the badge's
// text, then plays whole sequences of events against UnreadCount, which carries state from one
// event to the next. In those sequences each step holds the badge expected right after it, so the
// order of steps within a row matters. An absent count is kept apart from a count of zero in the
// readers: "(0) Quillomar" gives 0, while "Quillomar" gives nothing.
struct TitleCase {
  const char* name;
  std::string title;
  std::optional<std::uint32_t> count;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleCount : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleCount, ReadsTheLeadingCount) { EXPECT_EQ(title_count(GetParam().title), GetParam().count); }

// A count is read only when the title opens with a parenthesis, digits, at most one plus sign and
// the closing parenthesis, followed by a space or the end. So "(99+) Quillomar" gives 99 with the
// plus dropped, while "(3)Quillomar" gives nothing. Thirty digits do not fit 32 bits and must end
// at kMaxCount rather than wrap round or be refused.
INSTANTIATE_TEST_SUITE_P(
    Table, TitleCount,
    ::testing::Values(TitleCase{"count_and_name", "(3) Quillomar", 3u},
                      TitleCase{"count_alone", "(12)", 12u},
                      TitleCase{"at_least", "(99+) Quillomar", 99u},
                      TitleCase{"zero", "(0) Quillomar", 0u},
                      TitleCase{"leading_zeros", "(007) Quillomar", 7u},
                      TitleCase{"huge_is_capped", "(123456789012345678901234567890) x", kMaxCount},
                      TitleCase{"no_count", "Quillomar", std::nullopt},
                      TitleCase{"empty", "", std::nullopt},
                      TitleCase{"not_at_start", "Quillomar (3)", std::nullopt},
                      TitleCase{"space_inside", "( 3) Quillomar", std::nullopt},
                      TitleCase{"word_inside", "(draft) Quillomar", std::nullopt},
                      TitleCase{"empty_parens", "() Quillomar", std::nullopt},
                      TitleCase{"unclosed", "(3 Quillomar", std::nullopt},
                      TitleCase{"glued_to_name", "(3)Quillomar", std::nullopt},
                      TitleCase{"negative", "(-3) Quillomar", std::nullopt},
                      TitleCase{"plus_first", "(+3) Quillomar", std::nullopt},
                      TitleCase{"two_plus", "(3++) Quillomar", std::nullopt},
                      TitleCase{"url", "https://app.quillomar.ai/chat", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
  const char* name;
  Badge badge;
  std::string text;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class BadgeText : public ::testing::TestWithParam<TextCase> {};

// The hidden badge and the mark without a number both give empty text, so the text alone cannot
// tell whether a badge is shown; the flag in Badge does. The last number written out is 99, and
// from 100 on the text is "99+".
TEST_P(BadgeText, ShowsAtMostThreeCharacters) { EXPECT_EQ(badge_text(GetParam().badge), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Table, BadgeText,
                         ::testing::Values(TextCase{"hidden", Badge{}, ""},
                                           TextCase{"mark", Badge{true, 0}, ""},
                                           TextCase{"one", Badge{true, 1}, "1"},
                                           TextCase{"ninety_nine", Badge{true, 99}, "99"},
                                           TextCase{"hundred", Badge{true, 100}, "99+"},
                                           TextCase{"largest", Badge{true, kMaxCount}, "99+"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields clear and count are compared only in rows where valid is true; in the others they are
// fillers.
struct CallCase {
  const char* name;
  std::string text;
  bool valid;
  bool clear;
  std::optional<std::uint32_t> count;
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class BadgeCallText : public ::testing::TestWithParam<CallCase> {};

TEST_P(BadgeCallText, AcceptsOnlyTheScriptsForms) {
  const CallCase& c = GetParam();
  std::optional<BadgeCall> call = parse_badge_call(c.text);
  // A mismatch ends the test here, so the return below is reached only when the row expects a
  // refusal and got one.
  ASSERT_EQ(call.has_value(), c.valid);
  if (!call) return;
  EXPECT_EQ(call->clear, c.clear);
  EXPECT_EQ(call->count, c.count);
}

// The number must fill everything after the colon: "set:5 " is refused for its trailing space. A
// bare "set" is a mark without a count, but "set:" is refused, as the colon promises a number. The
// huge row is the largest 64-bit value and is capped at kMaxCount instead of being refused.
INSTANTIATE_TEST_SUITE_P(Table, BadgeCallText,
                         ::testing::Values(CallCase{"set_count", "set:5", true, false, 5u},
                                           CallCase{"set_zero", "set:0", true, false, 0u},
                                           CallCase{"set_huge", "set:18446744073709551615", true, false, kMaxCount},
                                           CallCase{"mark", "set", true, false, std::nullopt},
                                           CallCase{"clear", "clear", true, true, std::nullopt},
                                           CallCase{"set_empty", "set:", false, false, std::nullopt},
                                           CallCase{"set_negative", "set:-1", false, false, std::nullopt},
                                           CallCase{"set_fraction", "set:1.5", false, false, std::nullopt},
                                           CallCase{"set_trailing", "set:5 ", false, false, std::nullopt},
                                           CallCase{"other", "reset", false, false, std::nullopt},
                                           CallCase{"empty", "", false, false, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AddressTitle, IsTheAddressWithOrWithoutItsScheme) {
  EXPECT_TRUE(is_address_title("https://app.quillomar.ai/chat", "https://app.quillomar.ai/chat"));
  EXPECT_TRUE(is_address_title("app.quillomar.ai/chat", "https://app.quillomar.ai/chat"));
  EXPECT_FALSE(is_address_title("(3) Quillomar", "https://app.quillomar.ai/chat"));
  // The two strings are equal here and the answer is still no, so a plain comparison would not be
  // enough.
  EXPECT_FALSE(is_address_title("", ""));
}

// One step of a document's life and the badge after it.
struct Step {
  // The kind decides which one field the test reads: platform for Document, title for Title, call
  // for Call. The others keep fillers.
  enum Kind { Document, Title, Call } kind;
  bool platform = true;
  std::string title;
  BadgeCall call;
  Badge after;
};
Step document(bool platform, Badge after) { return {Step::Document, platform, "", {}, after}; }
Step title(std::string text, Badge after) { return {Step::Title, true, std::move(text), {}, after}; }
// The false says this call is not a clear. A nullopt count is the mark without a number, which
// differs from set(0u), the call that takes the badge away.
Step set(std::optional<std::uint32_t> count, Badge after) { return {Step::Call, true, "", {false, count}, after}; }
Step clear(Badge after) { return {Step::Call, true, "", {true, std::nullopt}, after}; }

struct LifeCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class UnreadLife : public ::testing::TestWithParam<LifeCase> {};

TEST_P(UnreadLife, FollowsTheRightSource) {
  // Each row starts from a fresh object, so nothing carries over between rows, only between the
  // steps of one row.
  UnreadCount unread;
  int index = 0;
  for (const Step& step : GetParam().steps) {
    Badge got = step.kind == Step::Document ? unread.document_started(step.platform)
                : step.kind == Step::Title  ? unread.title_changed(step.title)
                                            : unread.badge_called(step.call);
    // The badge returned by the event and the one asked for afterwards must agree, so both are
    // held against the same expected value. The step's index is printed because one row can hold
    // many similar steps.
    EXPECT_EQ(got, step.after) << "step " << index;
    EXPECT_EQ(unread.badge(), step.after) << "step " << index;
    ++index;
  }
}

const Badge kNone{};
Badge count(std::uint32_t n) { return Badge{true, n}; }

// In call_wins_over_title the title gives 3, the call gives 5, and the title's 7 changes nothing.
// After the clear the title's 8 is ignored too, so a clear still counts as the page using calls. A
// new document ends that: the badge stays at 5 until a title arrives, and then 2 is read. A
// document started with platform false drops the badge at once and ignores both titles and calls.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadLife,
    ::testing::Values(
        LifeCase{"title_gives_and_takes",
                 {document(true, kNone), title("(3) Quillomar", count(3)), title("Quillomar", kNone)}},
        LifeCase{"title_zero_is_none", {document(true, kNone), title("(0) Quillomar", kNone)}},
        LifeCase{"call_wins_over_title",
                 {document(true, kNone), title("(3) Quillomar", count(3)), set(5u, count(5)),
                  title("(7) Quillomar", count(5)), clear(kNone), title("(8) Quillomar", kNone)}},
        LifeCase{"set_zero_clears", {document(true, kNone), set(4u, count(4)), set(0u, kNone)}},
        LifeCase{"mark", {document(true, kNone), set(std::nullopt, Badge{true, 0})}},
        LifeCase{"new_document_reads_titles_again",
                 {document(true, kNone), set(5u, count(5)), document(true, count(5)), title("(2) Q", count(2))}},
        LifeCase{"other_pages_have_none",
                 {document(true, kNone), title("(3) Quillomar", count(3)), document(false, kNone),
                  title("(9) Elsewhere", kNone), set(4u, kNone)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillomar::unread
