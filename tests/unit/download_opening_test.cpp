// SPDX-License-Identifier: MIT
#include "downloads/download_opening.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillomar::downloads {
namespace {

// A file's types as the MIME database gives them (the type, its aliases and ancestors), and
// whether its notice may offer "Open".
struct OpeningCase {
  // Used as the test's name, so it has to be unique and made of letters, digits and underscores.
  const char* name;
  // The order carries no weight: a type that can run rules out "Open" even when it comes after a
  // harmless one, as in {"application/pdf", "application/x-executable"}. The list may be empty.
  std::vector<std::string> types;
  bool may_open;
};

// Failures print the case name instead of the struct's bytes.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class Opening : public ::testing::TestWithParam<OpeningCase> {};

// The whole list is passed in one call, because the decision depends on the aliases and ancestors
// as well as on the type itself.
TEST_P(Opening, OffersOpenOnlyForWhatIsShownRatherThanRun) {
  EXPECT_EQ(may_open_download(GetParam().types), GetParam().may_open);
}

// "Open" is refused for listed kinds and offered otherwise, so unknown bytes and an empty list
// still get it. Harmless ancestors do not help: "text/plain" alone may open, but not together with
// "application/x-shellscript", and "application/zip" alone may open, but not as the ancestor of a
// Java archive. Some kinds appear under several names, such as the Windows program with three,
// since a database may report any of them. Letter case is ignored: "Application/X-Desktop" is
// refused like its lower-case form.
INSTANTIATE_TEST_SUITE_P(
    Table, Opening,
    ::testing::Values(
        OpeningCase{"pdf", {"application/pdf"}, true},
        OpeningCase{"image", {"image/png"}, true},
        OpeningCase{"text", {"text/plain"}, true},
        OpeningCase{"zip", {"application/zip"}, true},
        OpeningCase{"unknown_bytes", {"application/octet-stream"}, true},
        OpeningCase{"nothing_known", {}, true},
        OpeningCase{"elf_program", {"application/x-executable"}, false},
        OpeningCase{"pie_program", {"application/x-pie-executable", "application/x-sharedlib"}, false},
        OpeningCase{"library", {"application/x-sharedlib"}, false},
        OpeningCase{"shell_script", {"application/x-shellscript", "application/x-executable", "text/plain"}, false},
        OpeningCase{"python_by_ancestor", {"text/x-python3", "text/x-python", "application/x-executable"}, false},
        OpeningCase{"script_by_ancestor", {"text/x-tcl", "text/x-script"}, false},
        OpeningCase{"desktop_entry", {"application/x-desktop", "text/plain"}, false},
        OpeningCase{"desktop_entry_alias", {"application/x-gnome-app-info"}, false},
        OpeningCase{"windows_program", {"application/x-ms-dos-executable"}, false},
        OpeningCase{"windows_program_other_name", {"application/x-msdownload"}, false},
        OpeningCase{"windows_portable_executable", {"application/vnd.microsoft.portable-executable"}, false},
        OpeningCase{"windows_installer", {"application/x-msi", "application/x-ole-storage"}, false},
        OpeningCase{"windows_batch", {"application/x-bat"}, false},
        OpeningCase{"windows_registry", {"text/x-ms-regedit", "text/plain"}, false},
        OpeningCase{"wine_type", {"application/x-wine-extension-vbs"}, false},
        OpeningCase{"java_archive", {"application/x-java-archive", "application/zip"}, false},
        OpeningCase{"java_archive_alias", {"application/java-archive"}, false},
        OpeningCase{"android_package_by_ancestor", {"application/vnd.android.package-archive",
                                                    "application/x-java-archive", "application/zip"}, false},
        OpeningCase{"java_launch_file", {"application/x-java-jnlp-file", "application/xml"}, false},
        OpeningCase{"appimage", {"application/vnd.appimage", "application/x-executable"}, false},
        OpeningCase{"content_says_program_name_says_pdf", {"application/pdf", "application/x-executable"}, false},
        OpeningCase{"upper_case", {"Application/X-Desktop"}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quillomar::downloads
