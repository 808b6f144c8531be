// SPDX-License-Identifier: MIT
// The application context: the runtime form of the built-in configuration that the desktop shell
// takes as a whole. Built once at start, never changed afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/page_permissions.h"
#include "config/url.h"

namespace quillomar::config {

struct SemanticVersion {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
  static std::optional<SemanticVersion> parse(std::string_view text);
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string package_name;
  std::string description;
  std::string authors;
};

struct WindowConfig {
  std::string label;
  std::string url;  // a page of the application, resolved against the base address
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool center = false;
  bool visible = true;
  bool focus = true;
  bool resizable = true;
};

// An image already decoded: width x height pixels, four bytes each (R, G, B, A).
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

struct Context {
  std::string product_name;
  std::string identifier;
  PackageInfo package;
  Url base_url;  // the development address: the application's own origin
  std::string local_scheme;
  std::vector<WindowConfig> windows;
  std::optional<RgbaImage> default_window_icon;
  // The bundle icon compiled into the program; only macOS reads it, so it is not copied.
  std::span<const std::uint8_t> app_icon_icns;
  std::map<std::string, std::string> packaged_pages;  // path -> content: the offline page's files
  PagePermissions page_permissions;  // the grant and the command table resolved from it
};

// Resolves a window's page setting against the base address: "index.html" is the base itself.
std::string resolve_start_page(const Context& context, const WindowConfig& window);

// Materialises the context from the built-in configuration, with the access table derived from
// the shell's commands (shell::command_list()). Fails only when one of the built-in values does
// not parse.
base::Result<Context> build_context(CommandList commands);

}  // namespace quillomar::config
