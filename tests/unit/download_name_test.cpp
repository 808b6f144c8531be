// SPDX-License-Identifier: MIT
#include "downloads/download_name.h"

#include <gtest/gtest.h>

#include <set>

namespace quillomar::downloads {
namespace {

// Tests how a suggested download name becomes one that can be used: cleaned and cut to length,
// then numbered when it is taken. Three tables or tests follow these steps through
// safe_download_name, numbered_name and free_download_name. The functions work on strings alone;
// whether a name is taken comes from a callback, so no files are involved.
struct NameCase {
  const char* name;
  std::string suggested;
  std::string safe;
};

// GoogleTest finds this by argument type and prints the suggested name in place of the struct's
// raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.suggested; }

class SafeName : public ::testing::TestWithParam<NameCase> {};

// Cleaning that leaves nothing gives "download". Direction marks have to go before leading dots
// are stripped: with a mark ahead of ".bashrc", the dot only comes first once the mark is gone.
TEST_P(SafeName, MakesTheSuggestedNameSafe) { EXPECT_EQ(safe_download_name(GetParam().suggested), GetParam().safe); }

const std::string kLongStem(300, 'a');
// 300 bytes in characters of three, so a cut at a plain byte count can fall inside a character.
const std::string kLongUtf8 = [] {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "\xe2\x82\xac";  // the euro sign, three bytes each
  return text;
}();

// The limit is 200 bytes with the extension: 196 letters and ".pdf", or 193 and ".tar.gz". For the
// euro signs, ".txt" leaves 196 bytes, which hold 65 whole characters or 195 bytes, so the name
// ends up at 199. An extension too long to keep is cut like the rest. Some literals are split in
// two, as in "\xae" "fdp.exe", because a hex escape would otherwise swallow the letters f and d
// that follow.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeName,
    ::testing::Values(
        NameCase{"plain", "report.pdf", "report.pdf"},
        NameCase{"unicode_kept", "r\xc3\xa9sum\xc3\xa9.txt", "r\xc3\xa9sum\xc3\xa9.txt"},
        NameCase{"spaces_inside_kept", "my notes (final).md", "my notes (final).md"},
        NameCase{"path_parts", "a/b/report.pdf", "report.pdf"},
        NameCase{"parent_parts", "../../etc/passwd", "passwd"},
        NameCase{"windows_path", "C:\\Users\\x\\evil.exe", "evil.exe"},
        NameCase{"dot_dot_alone", "..", "download"},
        NameCase{"ends_in_slash", "folder/", "download"},
        NameCase{"leading_dots", "...bashrc", "bashrc"},
        NameCase{"hidden_file", ".profile", "profile"},
        NameCase{"trailing_dots_and_spaces", "name.txt. . ", "name.txt"},
        NameCase{"control_characters", "a\nb\tc\x01\x7f.txt", "abc.txt"},
        NameCase{"only_control_characters", "\r\n", "download"},
        NameCase{"right_to_left_override", "report\xe2\x80\xae" "fdp.exe", "reportfdp.exe"},
        NameCase{"every_bidi_control",
                 "a\xe2\x80\x8e" "b\xe2\x80\x8f" "c\xe2\x80\xaa" "d\xe2\x80\xab" "e\xe2\x80\xac"
                 "f\xe2\x80\xad" "g\xe2\x80\xae" "h\xe2\x81\xa6" "i\xe2\x81\xa7" "j\xe2\x81\xa8"
                 "k\xe2\x81\xa9.txt",
                 "abcdefghijk.txt"},
        NameCase{"isolate_hides_extension", "\xe2\x81\xa7invoice.pdf\xe2\x81\xa9.desktop", "invoice.pdf.desktop"},
        NameCase{"bidi_before_leading_dot", "\xe2\x80\x8f.bashrc", "bashrc"},
        NameCase{"only_bidi_controls", "\xe2\x80\xae\xe2\x81\xa6", "download"},
        NameCase{"neighbours_of_bidi_kept", "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa0.txt",
                 "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa0.txt"},
        NameCase{"empty", "", "download"},
        NameCase{"very_long_keeps_extension", kLongStem + ".pdf", std::string(196, 'a') + ".pdf"},
        NameCase{"very_long_compound_extension", kLongStem + ".tar.gz", std::string(193, 'a') + ".tar.gz"},
        NameCase{"very_long_without_extension", kLongStem, std::string(200, 'a')},
        NameCase{"very_long_cut_between_characters", kLongUtf8 + ".txt", kLongUtf8.substr(0, 195) + ".txt"},
        NameCase{"very_long_extension_not_kept", "a." + kLongStem, "a." + std::string(198, 'a')}),
    [](const auto& info) { return info.param.name; });

// The name field becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct NumberCase {
  const char* name;
  const char* base;
  int n;
  const char* numbered;
};

class Numbered : public ::testing::TestWithParam<NumberCase> {};

// The number goes in before the extension so that the file keeps its type.
TEST_P(Numbered, PutsTheNumberBeforeTheExtension) {
  EXPECT_EQ(numbered_name(GetParam().base, GetParam().n), GetParam().numbered);
}

// Only the last dot starts an extension, so "2024" stays in the stem; ".tar.gz" moves as a unit,
// and a dot at the very start, as in ".env", starts none.
INSTANTIATE_TEST_SUITE_P(Table, Numbered,
                         ::testing::Values(NumberCase{"extension", "report.pdf", 1, "report (1).pdf"},
                                           NumberCase{"no_extension", "README", 2, "README (2)"},
                                           NumberCase{"two_dots", "photo.2024.jpg", 3, "photo.2024 (3).jpg"},
                                           NumberCase{"compound", "src.tar.gz", 1, "src (1).tar.gz"},
                                           NumberCase{"leading_dot_only", ".env", 1, ".env (1)"}),
                         [](const auto& info) { return info.param.name; });

// The callback reads taken by reference, so it sees each new set assigned below.
TEST(FreeName, NumbersPastEveryTakenName) {
  std::set<std::string> taken;
  // A name that is free comes back without a number.
  EXPECT_EQ(free_download_name("report.pdf", [&](const std::string& n) { return taken.count(n) > 0; }), "report.pdf");
  taken = {"report.pdf", "report (1).pdf", "report (2).pdf"};
  EXPECT_EQ(free_download_name("report.pdf", [&](const std::string& n) { return taken.count(n) > 0; }),
            "report (3).pdf");
  // A gap is filled: the first free name wins.
  taken = {"report.pdf", "report (2).pdf"};
  EXPECT_EQ(free_download_name("report.pdf", [&](const std::string& n) { return taken.count(n) > 0; }),
            "report (1).pdf");
}

}  // namespace
}  // namespace quillomar::downloads
