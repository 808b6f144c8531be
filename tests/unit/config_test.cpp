// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "commands/command_registry.h"
#include "config/context.h"
#include "config/settings.h"

namespace quillomar::config {
namespace {

// Pins the built-in configuration: the fixed addresses, the values build_context produces, and the
// parsing of version numbers. The lengths catch an accidental edit to an address, and the parsed
// parts show what each address consists of. The context test also compares the packaged pages with
// the files in dist/, so it needs the source tree when it runs.
TEST(BuiltInAddresses, HaveTheirFixedForms) {
  EXPECT_EQ(kLiveUrl.size(), 29u);
  EXPECT_EQ(kOfflineUrl.size(), 34u);
  EXPECT_EQ(kPlatformProbeAddress.size(), 20u);
  EXPECT_EQ(kPlatformOriginPatterns[0].size(), 24u);
  EXPECT_EQ(kPlatformOriginPatterns[1].size(), 22u);

  auto live = Url::parse(kLiveUrl);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->scheme, "https");
  EXPECT_EQ(live->path, "/chat");
  EXPECT_TRUE(live->query.empty() && live->fragment.empty());
  EXPECT_EQ(kPlatformProbeAddress, live->host + ":443");

  auto offline = Url::parse(kOfflineUrl);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->scheme, kLocalScheme);
  EXPECT_EQ(offline->host, "localhost");
  EXPECT_EQ(offline->path, "/index.html");
  // The parsed fragment comes without its "#".
  EXPECT_EQ(offline->fragment, "/chat");
}

TEST(BuiltInContext, HoldsTheConfiguration) {
  auto built = build_context(commands::command_list());
  // Fatal, since value() below is only meaningful when the build succeeded.
  ASSERT_TRUE(built.ok()) << built.error().description;
  const Context& c = built.value();

  EXPECT_EQ(c.product_name, "Quillomar");
  EXPECT_EQ(c.identifier, "io.quillomar.desktop");
  EXPECT_EQ(c.package.package_name, "quillomar-desktop");
  EXPECT_EQ(c.package.version.major, 0u);
  EXPECT_EQ(c.package.version.minor, 1u);
  EXPECT_EQ(c.package.version.patch, 0u);
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // description is left open.
  EXPECT_EQ(c.package.description.rfind("Quillomar Desktop App (", 0), 0u);

  // Exactly one window, checked before windows[0] is read.
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Quillomar");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 840);
  EXPECT_EQ(w.min_width, 420);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.center && w.visible && w.focus && w.resizable);

  // The window opens on the development address, which is the live chat page.
  EXPECT_EQ(resolve_start_page(c, w), kLiveUrl);

  ASSERT_TRUE(c.default_window_icon);
  EXPECT_EQ(c.default_window_icon->width, 32);
  EXPECT_EQ(c.default_window_icon->height, 32);
  // 32 x 32 pixels of 4 bytes each make 4096.
  EXPECT_EQ(c.default_window_icon->pixels.size(), 4096u);
  // An icns file starts with an 8-byte header, the four letters and a length, so there must be
  // more than that; the check also makes reading four bytes valid.
  ASSERT_GT(c.app_icon_icns.size(), 8u);
  EXPECT_EQ(std::string(c.app_icon_icns.begin(), c.app_icon_icns.begin() + 4), "icns");
  // The offline page and its two files, each the file of dist/ as it is.
  std::vector<std::string> paths;
  for (const auto& [path, content] : c.packaged_pages) paths.push_back(path);
  // Vectors compare in order, so the pages must come out sorted by path, and an extra page fails
  // as well.
  EXPECT_EQ(paths, (std::vector<std::string>{"/index.html", "/offline.css", "/offline.js"}));
  for (const auto& path : paths) {
    // Binary mode keeps line endings as they are, so the comparison is byte for byte.
    std::ifstream file(std::string(QUILLOMAR_SOURCE_DIR) + "/dist" + path, std::ios::binary);
    const std::string on_disk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string; without this check it would equal an
    // empty packaged page.
    EXPECT_FALSE(on_disk.empty()) << path;
    EXPECT_EQ(c.packaged_pages.at(path), on_disk) << path;
  }
}

// Too few parts, a part that is not a number and an empty string are each refused.
TEST(SemanticVersionParse, AcceptsOnlyThreeNumbers) {
  EXPECT_TRUE(SemanticVersion::parse("0.1.0"));
  EXPECT_FALSE(SemanticVersion::parse("0.1"));
  EXPECT_FALSE(SemanticVersion::parse("0.1.x"));
  EXPECT_FALSE(SemanticVersion::parse(""));
}

}  // namespace
}  // namespace quillomar::config
