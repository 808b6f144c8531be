// SPDX-License-Identifier: MIT
// Spelling: the languages a locale asks for, and the folder of links to every dictionary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "spelling/dictionary_folder.h"
#include "spelling/spelling_languages.h"

namespace quillomar::spelling {
namespace {

namespace fs = std::filesystem;

// Two tables and a folder fixture check how a locale becomes dictionary names and how dictionaries
// are gathered. The first table turns one locale string into a tag, or into an empty string when
// it names no language. The second feeds four locale variables and a list of available tags to
// choose_languages and compares the ordered choice. The fixture builds small source folders on
// disk, calls link_dictionaries and checks both the returned names and the links themselves.
struct TagCase {
  const char* name;
  std::string locale;
  std::string tag;
};
// GoogleTest finds this overload by argument type and prints the row's name in messages instead of
// a dump of its bytes.
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class LanguageTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(LanguageTag, NamesTheDictionary) { EXPECT_EQ(language_tag(GetParam().locale), GetParam().tag); }

// In "de_AT.UTF-8@euro" the codeset and the modifier fall away and the underscore becomes a
// hyphen, giving "de-AT". Letter case is normalized, so "EN_us" gives "en-US". A numeric region is
// dropped and the language kept: "es_419" gives "es". C, POSIX, an empty value and text shaped
// like a path give an empty tag.
INSTANTIATE_TEST_SUITE_P(Table, LanguageTag,
                         ::testing::Values(TagCase{"full", "en_US.UTF-8", "en-US"},
                                           TagCase{"modifier", "de_DE@euro", "de-DE"},
                                           TagCase{"both", "de_AT.UTF-8@euro", "de-AT"},
                                           TagCase{"language_only", "fr", "fr"},
                                           TagCase{"three_letters", "ast_ES.UTF-8", "ast-ES"},
                                           TagCase{"case", "EN_us", "en-US"},
                                           TagCase{"numeric_region", "es_419.UTF-8", "es"},
                                           TagCase{"c", "C", ""},
                                           TagCase{"c_utf8", "C.UTF-8", ""},
                                           TagCase{"posix", "POSIX", ""},
                                           TagCase{"empty", "", ""},
                                           TagCase{"path", "../../etc/x", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The order counts: a locale without an exact match takes the first entry of its language, so
// moving de-DE ahead of de-AT would change the expected results below.
const std::vector<std::string> kAvailable = {"de-AT", "de-DE", "en-GB", "en-US", "fr-FR"};

struct ChoiceCase {
  const char* name;
  // Filled by position in the rows: the LANGUAGE list, LC_ALL, LC_MESSAGES, then LANG.
  LocaleVariables locale;
  std::vector<std::string> available;
  // Compared as a vector, so the order of preference is checked along with the members.
  std::vector<std::string> chosen;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class Languages : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Languages, FollowTheLocale) {
  EXPECT_EQ(choose_languages(GetParam().locale, GetParam().available), GetParam().chosen);
}

// LC_ALL beats LC_MESSAGES, which beats LANG; the LANGUAGE entries go ahead of that winner, unless
// it is a C locale, which makes the list ignored. For "fr:de_AT:de_DE" with en_GB, fr takes fr-FR,
// the two German tags match exactly, and the limit of three leaves no room for en-GB. de_CH has no
// dictionary and falls back to de-AT. When nothing matches the answer is en-US, even if the
// available list is empty, so a chosen tag need not be an installed one.
INSTANTIATE_TEST_SUITE_P(
    Table, Languages,
    ::testing::Values(
        ChoiceCase{"lang", {"", "", "", "en_GB.UTF-8"}, kAvailable, {"en-GB"}},
        ChoiceCase{"lc_all_wins", {"", "fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8"}, kAvailable, {"fr-FR"}},
        ChoiceCase{"lc_messages_over_lang", {"", "", "de_DE.UTF-8", "en_GB.UTF-8"}, kAvailable, {"de-DE"}},
        ChoiceCase{"language_list_first",
                   {"fr_FR:de_AT", "", "", "en_GB.UTF-8"}, kAvailable, {"fr-FR", "de-AT", "en-GB"}},
        ChoiceCase{"at_most_three", {"fr:de_AT:de_DE", "", "", "en_GB.UTF-8"}, kAvailable, {"fr-FR", "de-AT", "de-DE"}},
        ChoiceCase{"language_ignored_for_c", {"de_DE", "", "", "C.UTF-8"}, kAvailable, {"en-US"}},
        ChoiceCase{"region_missing_takes_language", {"", "", "", "de_CH.UTF-8"}, kAvailable, {"de-AT"}},
        ChoiceCase{"no_region_takes_first", {"", "", "", "de"}, kAvailable, {"de-AT"}},
        ChoiceCase{"duplicates_once", {"en_GB:en_GB", "", "", "en_GB.UTF-8"}, kAvailable, {"en-GB"}},
        ChoiceCase{"no_dictionary", {"", "", "", "ja_JP.UTF-8"}, kAvailable, {"en-US"}},
        ChoiceCase{"nothing_set", {"", "", "", ""}, kAvailable, {"en-US"}},
        ChoiceCase{"none_installed", {"", "", "", "de_DE.UTF-8"}, {}, {"en-US"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fresh folder under the test's temporary directory, removed at the end.
class DictionaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time in separate folders.
    root_ = fs::temp_directory_path() / ("quillomar-dictionaries-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id and test name may have left, since
    // TearDown would not have run there.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path file(const std::string& relative) {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the path is returned. Its own relative path serves as the content.
    std::ofstream(path) << relative;
    return path;
  }

  fs::path root_;
};

TEST_F(DictionaryFolder, LinksEveryDictionaryEarlierSourcesWinning) {
  file("user/de-DE.bdic");
  file("user/en-US.bdic");
  file("session/en-US.bdic");
  file("session/fr-FR.bdic");
  file("session/readme.txt");
  file("program/en-US.bdic");
  const fs::path folder = root_ / "cache" / "dictionaries";
  // Sources are listed by priority: en-US exists in three of them and must link to the user's
  // copy. The missing folder is passed over without ending the search, because fr-FR comes from a
  // source after it.
  const auto names = link_dictionaries(folder, {root_ / "user", root_ / "missing", root_ / "session", root_ / "program"});
  EXPECT_EQ(names, (std::vector<std::string>{"de-DE", "en-US", "fr-FR"}));
  EXPECT_EQ(fs::read_symlink(folder / "en-US.bdic"), root_ / "user" / "en-US.bdic");
  EXPECT_EQ(fs::read_symlink(folder / "fr-FR.bdic"), root_ / "session" / "fr-FR.bdic");
  EXPECT_FALSE(fs::exists(folder / "readme.txt"));
}

TEST_F(DictionaryFolder, ForgetsWhatIsGoneAndLeavesOtherFiles) {
  file("user/de-DE.bdic");
  const fs::path program_en = file("program/en-US.bdic");
  const fs::path folder = root_ / "dictionaries";
  // The first call links de-DE to the user folder and en-US to the program folder. The changes
  // that follow leave the de-DE link dangling and put an en-US file in the earlier source, so the
  // second call has to drop one link and repoint the other.
  link_dictionaries(folder, {root_ / "user", root_ / "program"});
  file("dictionaries/notes.txt");
  fs::remove(root_ / "user" / "de-DE.bdic");
  file("user/en-US.bdic");

  const auto names = link_dictionaries(folder, {root_ / "user", root_ / "program"});
  EXPECT_EQ(names, (std::vector<std::string>{"en-US"}));
  // is_symlink looks at the link itself; exists would follow it and answer false even if a
  // dangling link had stayed behind.
  EXPECT_FALSE(fs::is_symlink(folder / "de-DE.bdic"));
  EXPECT_EQ(fs::read_symlink(folder / "en-US.bdic"), root_ / "user" / "en-US.bdic");
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  EXPECT_NE(fs::read_symlink(folder / "en-US.bdic"), program_en);
}

// Linking a folder's dictionary into that same folder would replace the real file with a link to
// itself, so the file must still be a regular one afterwards.
TEST_F(DictionaryFolder, ASourceThatIsTheFolderItselfIsSkipped) {
  file("dictionaries/en-US.bdic");
  const fs::path folder = root_ / "dictionaries";
  EXPECT_TRUE(link_dictionaries(folder, {folder}).empty());
  EXPECT_TRUE(fs::is_regular_file(folder / "en-US.bdic"));
}

// "blocked" is a regular file, so no folder can be created beneath it; the caller gets an empty
// list instead of an exception.
TEST_F(DictionaryFolder, AFolderThatCannotBeMadeGivesNothing) {
  file("blocked");
  EXPECT_TRUE(link_dictionaries(root_ / "blocked" / "dictionaries", {root_}).empty());
}

}  // namespace
}  // namespace quillomar::spelling
