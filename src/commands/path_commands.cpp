// SPDX-License-Identifier: MIT
// The path family: base directories and the pure path functions, on text arguments.
#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::commands {
namespace {

// A path argument: text of at most limits::kPathBytes without a NUL character, which no POSIX path holds.
std::optional<std::string> path_text(bridge::Arguments& args, std::string_view key) {
  auto text = args.text(key, limits::kPathBytes);
  // Only text that was read is searched; a missing one passes through as nothing.
  if (text && text->find('\0') != std::string::npos) {
    args.fail(args.name(key) + " holds a NUL character");
    return std::nullopt;
  }
  return text;
}

// All or nothing: the first bad element ends the reading and is the one named, so callers never
// see a partial list.
std::optional<std::vector<std::string>> path_list(bridge::Arguments& args, std::string_view key) {
  const json::Array* items = args.array(key, limits::kPathParts);
  // A null pointer means refused. An empty array is not refused here and gives an empty list.
  if (!items) return std::nullopt;
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const std::string* part = (*items)[i].as_string();
    // Indexes count from zero, so the third element of "paths" is named "paths[2]".
    const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
    if (!part) {
      args.fail("\"" + where + "\" must be a string");
      return std::nullopt;
    }
    // The limit holds for each part and includes its end: 4096 bytes pass, 4097 do not. The joined
    // result can therefore be longer than one part may be.
    if (part->size() > limits::kPathBytes || part->find('\0') != std::string::npos) {
      args.fail("\"" + where + "\" is longer than " + std::to_string(limits::kPathBytes) +
                " bytes or holds a NUL character");
      return std::nullopt;
    }
    parts.push_back(*part);
  }
  return parts;
}

// The answer of function for the member "path".
template <class Function>
std::optional<json::Value> on_path(bridge::Arguments& args, Function function) {
  auto path = path_text(args, "path");
  // function runs only on text that passed path_text, so the lambdas below need no checks of their
  // own.
  if (!path) return std::nullopt;
  return json::Value(function(*path));
}

}  // namespace

PageFamilies::Answer PageFamilies::path_resolve_directory(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  auto directory = args.text("directory", 64);
  std::optional<std::string> below;
  // "path" is optional: when absent, below stays empty and no problem is recorded. A wrong one
  // does record a problem, so the check below can tell the two apart.
  if (args.has("path")) below = path_text(args, "path");
  // Covers both arguments at once, and has to come before directory is dereferenced.
  if (!args.ok()) return std::nullopt;
  auto base = paths::base_directory(*directory, env_, context_.identifier);
  if (!base) {
    args.fail(base.error().description);
    return std::nullopt;
  }
  // With nothing to add, the base directory is answered as it stands, without going through join.
  if (!below || below->empty()) return json::Value(base.value());
  std::vector<std::string> parts{base.value(), *below};
  return json::Value(paths::join(parts));
}

PageFamilies::Answer PageFamilies::path_resolve(const FamilyCall& call) {
  auto parts = path_list(call.args, "paths");
  if (!parts) return std::nullopt;
  // Unlike path_join, this also depends on the working directory held in env_.
  return json::Value(paths::resolve(*parts, env_.cwd));
}

PageFamilies::Answer PageFamilies::path_join(const FamilyCall& call) {
  auto parts = path_list(call.args, "paths");
  if (!parts) return std::nullopt;
  return json::Value(paths::join(*parts));
}

PageFamilies::Answer PageFamilies::path_normalize(const FamilyCall& call) {
  return on_path(call.args, [](const std::string& path) { return paths::normalize(path); });
}

PageFamilies::Answer PageFamilies::path_dirname(const FamilyCall& call) {
  return on_path(call.args, [](const std::string& path) { return paths::dirname(path); });
}

PageFamilies::Answer PageFamilies::path_extname(const FamilyCall& call) {
  return on_path(call.args, [](const std::string& path) { return paths::extname(path); });
}

PageFamilies::Answer PageFamilies::path_is_absolute(const FamilyCall& call) {
  return on_path(call.args, [](const std::string& path) { return paths::is_absolute(path); });
}

PageFamilies::Answer PageFamilies::path_basename(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  auto path = path_text(args, "path");
  auto suffix = args.optional_text("ext", limits::kPathBytes);
  // Both members are read before this check, and path may be dereferenced only after it.
  if (!args.ok()) return std::nullopt;
  // Without "ext" the suffix is an empty text.
  return json::Value(paths::basename(*path, suffix.value_or("")));
}

}  // namespace quillomar::commands
