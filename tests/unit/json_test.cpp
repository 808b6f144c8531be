// SPDX-License-Identifier: MIT
#include "base/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "bridge/bridge_script.h"
#include "support/scoped_locale.h"

namespace quillomar::commands {
namespace {

// Pins the exact text that the JSON code accepts and writes. One table covers quoting, whose
// output must hold as JSON and inside an inline script; another parses text and compares what
// dump() writes back, so its valid rows test reader and writer together. Further tests cover the
// nesting limit, number handling under a decimal-comma locale, and the bridge script, which has to
// embed its key and names in the same quoted form.
struct QuoteCase {
  const char* name;
  // A std::string because the control row has a NUL in its middle, which would cut a C string
  // short; the quoted form escapes it and needs no such care.
  std::string text;
  const char* quoted;
};

class JsonQuote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(JsonQuote, EscapesForJsonAndScript) { EXPECT_EQ(json::quote(GetParam().text), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(
    Table, JsonQuote,
    ::testing::Values(QuoteCase{"plain", "window.title", R"("window.title")"},
                      QuoteCase{"quotes_and_call", R"x(alert("gotcha"))x", R"x("alert(\"gotcha\")")x"},
                      QuoteCase{"backslash", R"(a\b)", R"("a\\b")"},
                      QuoteCase{"script_end", "</script><script>x()", R"x("\u003c/script\u003e\u003cscript\u003ex()")x"},
                      QuoteCase{"ampersand", "a&b", R"("a\u0026b")"},
                      QuoteCase{"line_breaks", "a\nb\rc\td", R"("a\nb\rc\td")"},
                      QuoteCase{"control", std::string("a\0b\x1f", 4), R"("a\u0000b\u001f")"},
                      QuoteCase{"line_separators", "a\u2028b\u2029c", R"("a\u2028b\u2029c")"},
                      QuoteCase{"multibyte_kept", "Grüße ✓", "\"Grüße ✓\""},
                      QuoteCase{"invalid_utf8", "a\xff\xc3", "\"a\uFFFD\uFFFD\""}),
    [](const auto& info) { return info.param.name; });

struct ParseCase {
  const char* name;
  const char* text;
  const char* dumped;  // nullptr: does not parse
};

class JsonParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParse, ReadsValidJsonOnly) {
  auto value = json::parse(GetParam().text);
  if (!GetParam().dumped) {
    EXPECT_FALSE(value) << GetParam().text;
    return;
  }
  ASSERT_TRUE(value) << GetParam().text;
  EXPECT_EQ(value->dump(), GetParam().dumped);
}

// The surrogate pair d83d de00 joins to U+1F600, while a lone half has no UTF-8 form and turns
// into U+FFFD. At the number limits 5e-324 is still a double, but 1e400 would become infinity and
// 1e-400 would silently become zero, so both are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonParse,
    ::testing::Values(ParseCase{"empty_object", " {} ", "{}"}, ParseCase{"literals", "[true,false,null]", "[true,false,null]"},
                      ParseCase{"numbers", "[0,-1,2.5,1e3,-0.25E-1]", "[0,-1,2.5,1000,-0.025]"},
                      ParseCase{"nested", R"({"b":{"c":[1,{"d":"e"}]},"a":1})", R"({"a":1,"b":{"c":[1,{"d":"e"}]}})"},
                      ParseCase{"escapes", R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")", "\"\\\"\\\\/\\u0008\\u000c\\n\\r\\té😀\""},
                      ParseCase{"lone_surrogate", R"("\ud800")", "\"\uFFFD\""},
                      ParseCase{"duplicate_key_last_wins", R"({"a":1,"a":2})", R"({"a":2})"},
                      ParseCase{"empty", "", nullptr}, ParseCase{"trailing_comma", "[1,]", nullptr},
                      ParseCase{"leading_zero", "01", nullptr}, ParseCase{"bare_word", "undefined", nullptr},
                      ParseCase{"single_quotes", "'a'", nullptr}, ParseCase{"unterminated", R"("abc)", nullptr},
                      ParseCase{"raw_control_in_string", "\"a\nb\"", nullptr},
                      ParseCase{"two_values", "1 2", nullptr}, ParseCase{"bad_escape", R"("\x41")", nullptr},
                      ParseCase{"smallest_double", "5e-324", "5e-324"},
                      ParseCase{"beyond_largest_double", "1e400", nullptr},
                      ParseCase{"beyond_largest_negative_double", "[-1e400]", nullptr},
                      ParseCase{"below_smallest_double", "1e-400", nullptr}),
    [](const auto& info) { return info.param.name; });

TEST(JsonParseDepth, RefusesDeepNesting) {
  EXPECT_TRUE(json::parse(std::string(64, '[') + std::string(64, ']')));
  // Without a limit, a parser that recurses once per bracket could run out of stack on this input.
  EXPECT_FALSE(json::parse(std::string(100000, '[') + std::string(100000, ']')));
}

// max_depth counts the arrays and objects that enclose the deepest value: 64 of them are read,
// a 65th is not, whichever kind they are.
TEST(JsonParseDepth, TheLimitIsTheNumberOfEnclosingContainers) {
  // The innermost array is empty but still counts: arrays(2) is [[]], two levels. objects(2) is
  // {"a":{"a":1}}, also two, with the number adding none.
  const auto arrays = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
  const auto objects = [](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += R"({"a":)";
    return text + "1" + std::string(n, '}');
  };
  EXPECT_TRUE(json::parse(arrays(64)));
  EXPECT_FALSE(json::parse(arrays(65)));
  EXPECT_TRUE(json::parse(objects(64)));
  EXPECT_FALSE(json::parse(objects(65)));
  // The second argument replaces the default limit of 64.
  EXPECT_TRUE(json::parse(arrays(3), 3));
  EXPECT_FALSE(json::parse(arrays(4), 3));
}

TEST(JsonParseLocale, NumbersReadTheSameUnderADecimalCommaLocale) {
  // strtod and printf follow LC_NUMERIC: under this locale they would stop reading 1.5 at the
  // point and write it as 1,5, which is not JSON.
  testing::ScopedLocale locale(LC_NUMERIC, "de_DE", "UTF-8");
  if (!locale.active() || std::localeconv()->decimal_point != std::string(",")) GTEST_SKIP() << "no locale with a decimal comma could be made (localedef, locales)";
  auto value = json::parse(R"({"x":1.5,"y":-2.25e1})");
  ASSERT_TRUE(value);
  ASSERT_TRUE(value->find("x") && value->find("x")->as_number());
  EXPECT_EQ(*value->find("x")->as_number(), 1.5);
  // -2.25e1 is -22.5, which a double holds exactly, so plain equality is enough.
  EXPECT_EQ(*value->find("y")->as_number(), -22.5);
  EXPECT_EQ(value->dump(), R"({"x":1.5,"y":-22.5})");
}

TEST(BridgeScriptText, CarriesTheKeyAndNamesOnlyAsJsonLiterals) {
  // The first name holds a quote and a closing script tag, so pasting it in unquoted would break
  // both the literal and the page around it.
  bridge::BridgeChannel channel{"bridge\"</script>", "call", "answered", "opened", "delivered", "read_clipboard", "write_clipboard"};
  std::string script = bridge::bridge_script("0123456789abcdef0123456789abcdef", channel);
  // The expected call passes the key first, then the channel's names in field order, with the
  // bridge object's own name between the third and the fourth.
  EXPECT_NE(script.find(R"(("0123456789abcdef0123456789abcdef", "bridge\"\u003c/script\u003e", "call", "answered", "__quillomar_bridge__", "opened", "delivered", "read_clipboard", "write_clipboard");)"),
            std::string::npos);
  EXPECT_EQ(script.find("</script>"), std::string::npos);
  // Defined once, fixed, and before the page: the object cannot be replaced or redefined.
  EXPECT_NE(script.find("writable: false"), std::string::npos);
  EXPECT_NE(script.find("configurable: false"), std::string::npos);
  // First and last position being equal means the key occurs exactly once in the script.
  EXPECT_EQ(script.find("0123456789abcdef0123456789abcdef"), script.rfind("0123456789abcdef0123456789abcdef"));
}

}  // namespace
}  // namespace quillomar::commands
