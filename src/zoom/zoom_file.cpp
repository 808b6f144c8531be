// SPDX-License-Identifier: MIT
#include "zoom/zoom_file.h"

#include <charconv>
#include <filesystem>
#include <utility>

#include "base/replace_file.h"
#include "zoom/zoom_levels.h"

namespace quillomar::zoom {
namespace {

// Anything longer is not a file this program wrote.
constexpr std::size_t kLongestText = 32;

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  // Without this return, the subtraction below would work on npos. parse_zoom_file refuses the
  // empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

std::optional<std::string> zoom_file_path(const base::xdg::Environment& env) {
  std::optional<std::string> state = base::xdg::state_home(env);
  if (!state) return std::nullopt;
  return *state + "/io.quillomar.desktop/zoom-level";
}

std::optional<int> parse_zoom_file(std::string_view text) {
  if (text.size() > kLongestText) return std::nullopt;
  const std::string_view number = trimmed(text);
  int level = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), level);
  // from_chars stops at the first character that is not part of the number, so the end check is
  // what refuses "125%" although 125 was read. A number too large for int comes back as an error.
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  // Checked before rounding, since nearest_step would turn 1000 into 300. So 310 is refused, while
  // 120 is taken to 125.
  if (level < kZoomSteps.front() || level > kZoomSteps.back()) return std::nullopt;
  return nearest_step(level);
}

std::string zoom_file_text(int level) { return std::to_string(level) + "\n"; }

int read_zoom_level(const std::string& path) {
  if (path.empty()) return kDefaultLevel;
  const std::optional<std::string> text = base::read_whole_file(path);
  if (!text) return kDefaultLevel;
  return parse_zoom_file(*text).value_or(kDefaultLevel);
}

ZoomFileWriter::ZoomFileWriter(std::string path) : path_(std::move(path)) {}

ZoomFileWriter::~ZoomFileWriter() = default;

void ZoomFileWriter::save(int level) {
  bool given = false;
  {
    std::lock_guard lock(mutex_);
    // Read before waiting_ is overwritten: a level already there means its job has yet to take it,
    // and that job will find this newer one.
    given = waiting_.has_value();
    waiting_ = level;
  }
  // One job for any number of levels saved before it runs: it writes the newest.
  if (!given) worker_.run([this] { write_waiting(); });
}

void ZoomFileWriter::write_waiting() {
  std::optional<int> level;
  {
    std::lock_guard lock(mutex_);
    // Emptying waiting_ under the lock lets a save made during the disk write below queue a job of
    // its own.
    level = std::exchange(waiting_, std::nullopt);
  }
  if (!level) return;
  // With an error code, a folder that cannot be made does not throw on the worker's thread.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
  (void)base::replace_file(path_, zoom_file_text(*level));
}

}  // namespace quillomar::zoom
