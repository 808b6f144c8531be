// SPDX-License-Identifier: MIT
#include "commands/path_functions.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillomar::commands::paths {
namespace {

// ---------------------------------------------------------------- taking paths apart

struct TextCase {
  // Becomes the last part of the generated test name, so it has to be unique within its table and
  // use only letters, digits and underscores, as gtest requires.
  const char* name;
  std::function<std::string(std::string_view)> function;
  const char* input;
  // Compared with the returned std::string by content, so it must not be null here; a null
  // expected value has a meaning only in DirectoryCase.
  const char* expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of TextCase.
// Without it a failing row would be printed as the raw bytes of the struct instead of its name.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class PathText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PathText, GivesTheExpectedText) { EXPECT_EQ(GetParam().function(GetParam().input), GetParam().expected); }

const auto kNormalize = [](std::string_view p) { return normalize(p); };
// A trailing separator does not count as an empty last name: "/a/b/" gives "/a", the same as
// "/a/b". A path without a separator gives ".", and the root stays the root.
const auto kDirname = [](std::string_view p) { return dirname(p); };
// basename also takes a suffix as second argument, tested separately below. The lambda fixes the
// call with one argument, so that it fits the function type of the table.
const auto kBasename = [](std::string_view p) { return basename(p); };
// The rows expect the text from the last dot of the last name, and nothing when only dots come
// before it: "a.tar.gz" gives ".gz", while ".bashrc" and "..a" give "". A dot at the end still
// counts, so "a." gives ".".
const auto kExtname = [](std::string_view p) { return extname(p); };

// In "/a/./b/../c" the "." is dropped and ".." takes "b" away, which leaves "/a/c". In
// "../a/../../b" the first ".." has nothing to cancel and stays, the second cancels "a" and the
// third stays too, giving "../../b". At the root a surplus ".." is dropped instead. A relative
// path that folds away completely becomes ".", not an empty text, and a trailing separator
// survives normalize.
INSTANTIATE_TEST_SUITE_P(
    Table, PathText,
    ::testing::Values(
        TextCase{"normalize_empty", kNormalize, "", "."},
        TextCase{"normalize_dot", kNormalize, ".", "."},
        TextCase{"normalize_dot_slash", kNormalize, "./", "./"},
        TextCase{"normalize_root", kNormalize, "/", "/"},
        TextCase{"normalize_repeated_separators", kNormalize, "//a///b", "/a/b"},
        TextCase{"normalize_dots", kNormalize, "/a/./b/../c", "/a/c"},
        TextCase{"normalize_keeps_trailing_separator", kNormalize, "a/b/", "a/b/"},
        TextCase{"normalize_up_past_root_stays", kNormalize, "/../../a", "/a"},
        TextCase{"normalize_relative_up_is_kept", kNormalize, "../a/../../b", "../../b"},
        TextCase{"normalize_all_folded_away", kNormalize, "a/..", "."},
        TextCase{"normalize_dot_dot_names", kNormalize, "a/...b/..c", "a/...b/..c"},
        TextCase{"dirname_empty", kDirname, "", "."},
        TextCase{"dirname_plain_name", kDirname, "a", "."},
        TextCase{"dirname_root", kDirname, "/", "/"},
        TextCase{"dirname_top_level", kDirname, "/a", "/"},
        TextCase{"dirname_nested", kDirname, "/a/b", "/a"},
        TextCase{"dirname_trailing_separator", kDirname, "/a/b/", "/a"},
        TextCase{"dirname_repeated_separators", kDirname, "a//b", "a"},
        TextCase{"dirname_relative", kDirname, "a/b/c.txt", "a/b"},
        TextCase{"basename_empty", kBasename, "", ""},
        TextCase{"basename_root", kBasename, "/", ""},
        TextCase{"basename_file", kBasename, "/a/b/c.txt", "c.txt"},
        TextCase{"basename_trailing_separator", kBasename, "/a/b/", "b"},
        TextCase{"basename_plain_name", kBasename, "name", "name"},
        TextCase{"extname_last_dot", kExtname, "a.tar.gz", ".gz"},
        TextCase{"extname_none", kExtname, "/a/b/README", ""},
        TextCase{"extname_dot_file", kExtname, ".bashrc", ""},
        TextCase{"extname_dot_file_with_extension", kExtname, ".config.json", ".json"},
        TextCase{"extname_trailing_dot", kExtname, "a.", "."},
        TextCase{"extname_dot_dot", kExtname, "..", ""},
        TextCase{"extname_dots_only_before", kExtname, "..a", ""},
        TextCase{"extname_of_directory_part_ignored", kExtname, "/a.d/file", ""},
        TextCase{"extname_trailing_separator", kExtname, "/a/b.txt/", ".txt"}),
    [](const auto& info) { return info.param.name; });

TEST(PathBasename, CutsAGivenSuffixOnlyWhenSomethingRemains) {
  EXPECT_EQ(basename("/a/b/c.txt", ".txt"), "c");
  EXPECT_EQ(basename("/a/b/c.txt", ".md"), "c.txt");
  // The whole name equals the suffix, so cutting it would leave an empty name; the name is kept as
  // it is.
  EXPECT_EQ(basename("/a/.txt", ".txt"), ".txt");
  // The trailing separator goes first, then the suffix: "/a/bc/" gives "bc", then "b". The suffix
  // is plain text and need not start with a dot.
  EXPECT_EQ(basename("/a/bc/", "c"), "b");
}

// The first character alone decides. The path is not normalized before, and "~" is an ordinary
// character, since expanding it is the work of a shell.
TEST(PathIsAbsolute, IsALeadingSeparator) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("/a/../b"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute("./a"));
  EXPECT_FALSE(is_absolute("~/a"));
}

// One list of parts feeds both join and resolve, so that each row shows side by side where the two
// differ.
struct ListCase {
  const char* name;
  std::vector<std::string> parts;
  const char* joined;
  const char* resolved;  // from the working directory /work/dir
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PathList : public ::testing::TestWithParam<ListCase> {};

TEST_P(PathList, JoinsAndResolves) {
  EXPECT_EQ(join(GetParam().parts), GetParam().joined);
  // The working directory is passed in, so the expected paths do not depend on where the tests are
  // started.
  EXPECT_EQ(resolve(GetParam().parts, "/work/dir"), GetParam().resolved);
}

// For {"a", "/etc", "hosts"} join only strings the parts together, giving "a/etc/hosts", while
// resolve starts again at the absolute part and gives "/etc/hosts". For {"a", "b/"} join keeps the
// trailing separator and resolve drops it. "../.." climbs from /work/dir over both names and ends
// at "/".
INSTANTIATE_TEST_SUITE_P(
    Table, PathList,
    ::testing::Values(ListCase{"none", {}, ".", "/work/dir"},
                      ListCase{"empty_parts", {"", ""}, ".", "/work/dir"},
                      ListCase{"relative", {"a", "b/c", "d.txt"}, "a/b/c/d.txt", "/work/dir/a/b/c/d.txt"},
                      ListCase{"absolute_first", {"/home/u", "x"}, "/home/u/x", "/home/u/x"},
                      ListCase{"absolute_later_restarts_resolve", {"a", "/etc", "hosts"}, "a/etc/hosts", "/etc/hosts"},
                      ListCase{"dots_fold", {"/a/b", "../c", "./d"}, "/a/c/d", "/a/c/d"},
                      ListCase{"trailing_separator", {"a", "b/"}, "a/b/", "/work/dir/a/b"},
                      ListCase{"up_from_working_directory", {"../.."}, "../..", "/"},
                      ListCase{"skips_empty_parts", {"a", "", "b"}, "a/b", "/work/dir/a/b"}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- base directories

PathEnvironment plain_home() {
  // Sets the home directory and nothing else, so that rows without a change show the defaults
  // derived from it.
  PathEnvironment env;
  env.home = "/home/ann";
  return env;
}

struct DirectoryCase {
  const char* name;
  const char* directory;
  // Edits a fresh environment for its row alone. A row may pass nullptr, which gives an empty
  // std::function; calling that would throw, hence the check in the test body.
  std::function<void(PathEnvironment&)> change;
  const char* expected;  // nullptr: an Error
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class BaseDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(BaseDirectory, FollowsTheXdgRules) {
  PathEnvironment env = plain_home();
  if (GetParam().change) GetParam().change(env);
  // The identifier is the directory name that the app_ rows expect below the matching base
  // directory, as in /home/ann/.config/io.quillomar.desktop for the default configuration.
  auto answer = base_directory(GetParam().directory, env, "io.quillomar.desktop");
  if (GetParam().expected) {
    // Stops the test before value() is read from a failed answer. The streamed text is evaluated
    // only when the check fails, so error() is not touched on success.
    ASSERT_TRUE(answer.ok()) << answer.error().description;
    EXPECT_EQ(answer.value(), GetParam().expected);
  } else {
    EXPECT_FALSE(answer.ok()) << answer.value();
  }
}

// Each line tries one rule for the user directories file. "$HOMEWORK" begins with the letters of
// "$HOME" but is another variable, so its line must not turn into a path below the home directory.
// Lines with unquoted or relative values are passed over too and the default applies. Of the two
// XDG_PUBLICSHARE_DIR lines the later one wins. The text must not contain a closing parenthesis
// followed by a double quote, which would end the raw string early.
const std::string kUserDirs = R"(# written by xdg-user-dirs-update
XDG_DESKTOP_DIR="$HOME/Schreibtisch"
XDG_DOWNLOAD_DIR="$HOME/Down loads/"
XDG_DOCUMENTS_DIR="/srv/docs"
XDG_MUSIC_DIR=$HOME/unquoted
XDG_PICTURES_DIR="relative/pictures"
XDG_VIDEOS_DIR="$HOMEWORK/videos"
XDG_TEMPLATES_DIR="$HOME/with \"quote\""
XDG_PUBLICSHARE_DIR="$HOME/first"
XDG_PUBLICSHARE_DIR="$HOME/second"
)";

// A relative value in a variable is treated as if it were not set: "d" for the data directory
// leads back to /home/ann/.local/share. A relative home has nothing to fall back on and gives an
// Error, and so does an unset runtime directory. Names are matched by exact case, so "Home" is
// unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, BaseDirectory,
    ::testing::Values(
        DirectoryCase{"home", "home", nullptr, "/home/ann"},
        DirectoryCase{"home_normalised", "home", [](auto& e) { e.home = "/home//ann/"; }, "/home/ann"},
        DirectoryCase{"home_relative_is_unknown", "home", [](auto& e) { e.home = "ann"; }, nullptr},
        DirectoryCase{"home_unset_is_unknown", "app_data", [](auto& e) { e.home.clear(); }, nullptr},
        DirectoryCase{"data_default", "data", nullptr, "/home/ann/.local/share"},
        DirectoryCase{"data_from_variable", "data", [](auto& e) { e.xdg_data_home = "/d/"; }, "/d"},
        DirectoryCase{"data_relative_variable_ignored", "data", [](auto& e) { e.xdg_data_home = "d"; },
                      "/home/ann/.local/share"},
        DirectoryCase{"local_data_is_data", "local_data", nullptr, "/home/ann/.local/share"},
        DirectoryCase{"config_default", "config", nullptr, "/home/ann/.config"},
        DirectoryCase{"config_from_variable", "config", [](auto& e) { e.xdg_config_home = "/c"; }, "/c"},
        DirectoryCase{"cache_default", "cache", nullptr, "/home/ann/.cache"},
        DirectoryCase{"state_default", "state", nullptr, "/home/ann/.local/state"},
        DirectoryCase{"font", "font", [](auto& e) { e.xdg_data_home = "/d"; }, "/d/fonts"},
        DirectoryCase{"app_data", "app_data", nullptr, "/home/ann/.local/share/io.quillomar.desktop"},
        DirectoryCase{"app_data_without_home", "app_data",
                      [](auto& e) {
                        // With the home cleared, the default data directory cannot be formed, but
                        // an absolute xdg_data_home makes it unnecessary. The home is therefore
                        // required only where a default is built from it.
                        e.home.clear();
                        e.xdg_data_home = "/d";
                      },
                      "/d/io.quillomar.desktop"},
        DirectoryCase{"app_local_data", "app_local_data", nullptr, "/home/ann/.local/share/io.quillomar.desktop"},
        DirectoryCase{"app_config", "app_config", [](auto& e) { e.xdg_config_home = "/c"; }, "/c/io.quillomar.desktop"},
        DirectoryCase{"app_cache", "app_cache", nullptr, "/home/ann/.cache/io.quillomar.desktop"},
        DirectoryCase{"app_log", "app_log", nullptr, "/home/ann/.local/state/io.quillomar.desktop/logs"},
        DirectoryCase{"temp_default", "temp", nullptr, "/tmp"},
        DirectoryCase{"temp_from_variable", "temp", [](auto& e) { e.tmpdir = "/var/tmp/"; }, "/var/tmp"},
        DirectoryCase{"temp_relative_variable_ignored", "temp", [](auto& e) { e.tmpdir = "tmp"; }, "/tmp"},
        DirectoryCase{"runtime_from_variable", "runtime", [](auto& e) { e.xdg_runtime_dir = "/run/user/1000"; },
                      "/run/user/1000"},
        DirectoryCase{"runtime_unset", "runtime", nullptr, nullptr},
        DirectoryCase{"downloads_default", "downloads", nullptr, "/home/ann/Downloads"},
        DirectoryCase{"documents_default", "documents", nullptr, "/home/ann/Documents"},
        DirectoryCase{"desktop_default", "desktop", nullptr, "/home/ann/Desktop"},
        DirectoryCase{"public_default", "public", nullptr, "/home/ann/Public"},
        DirectoryCase{"desktop_from_file", "desktop", [](auto& e) { e.user_dirs = kUserDirs; },
                      "/home/ann/Schreibtisch"},
        DirectoryCase{"downloads_from_file", "downloads", [](auto& e) { e.user_dirs = kUserDirs; },
                      "/home/ann/Down loads"},
        DirectoryCase{"documents_absolute_in_file", "documents", [](auto& e) { e.user_dirs = kUserDirs; },
                      "/srv/docs"},
        DirectoryCase{"unquoted_value_ignored", "music", [](auto& e) { e.user_dirs = kUserDirs; }, "/home/ann/Music"},
        DirectoryCase{"relative_value_ignored", "pictures", [](auto& e) { e.user_dirs = kUserDirs; },
                      "/home/ann/Pictures"},
        DirectoryCase{"other_variable_ignored", "videos", [](auto& e) { e.user_dirs = kUserDirs; },
                      "/home/ann/Videos"},
        DirectoryCase{"escaped_quote", "templates", [](auto& e) { e.user_dirs = kUserDirs; },
                      "/home/ann/with \"quote\""},
        DirectoryCase{"last_line_counts", "public", [](auto& e) { e.user_dirs = kUserDirs; }, "/home/ann/second"},
        DirectoryCase{"unknown_name", "downloadz", nullptr, nullptr},
        DirectoryCase{"name_in_other_case", "Home", nullptr, nullptr}),
    [](const auto& info) { return info.param.name; });

// Keeps the list of names and the lookup in step: a name that is listed but not handled by
// base_directory fails here.
TEST(BaseDirectoryNames, AllResolveWithAFullEnvironment) {
  PathEnvironment env = plain_home();
  // The runtime directory has no default, so without this value its name would end the loop with
  // an Error.
  env.xdg_runtime_dir = "/run/user/1000";
  for (std::string_view name : base_directory_names()) {
    auto answer = base_directory(name, env, "io.quillomar.desktop");
    ASSERT_TRUE(answer.ok()) << name << ": " << answer.error().description;
    EXPECT_TRUE(is_absolute(answer.value())) << name;
  }
}

// Reads the real environment of the test process, which therefore needs an absolute home
// directory. The values differ between machines, so only their form is checked.
TEST(ReadPathEnvironment, TakesTheProcessValues) {
  PathEnvironment env = read_path_environment();
  EXPECT_TRUE(is_absolute(env.home));
  EXPECT_TRUE(is_absolute(env.cwd));
}

}  // namespace
}  // namespace quillomar::commands::paths
