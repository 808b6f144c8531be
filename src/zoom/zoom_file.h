// SPDX-License-Identifier: MIT
// The zoom level remembered across starts: one small file of the program's own in the user's
// state folder, "<XDG_STATE_HOME>/io.quillomar.desktop/zoom-level", holding the level as a whole
// percentage and a newline ("125\n").
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/serial_worker.h"
#include "base/xdg_folders.h"

namespace quillomar::zoom {

// Where the level is kept; nothing without a state folder.
std::optional<std::string> zoom_file_path(const base::xdg::Environment& env);

// The level in a file's text: a whole number from 50 to 300, blanks and a newline around it
// allowed, taken to the nearest step. Nothing for any other text.
std::optional<int> parse_zoom_file(std::string_view text);
std::string zoom_file_text(int level);

// The remembered level, or 100 when path is empty or the file is missing or unreadable.
int read_zoom_level(const std::string& path);

// Writes levels to the file on a thread of its own (base::SerialWorker: it starts with the first
// level saved), so the event loop never waits on the disk. Only the newest level waiting is
// written (a fast wheel turn writes once or twice, not once a notch); each write replaces the file
// whole (base::replace_file), making its folder first. save() may be called from any thread.
// Destroying the writer writes a level still waiting, then joins the thread. A write that fails is
// dropped: the next start then finds the older level.
class ZoomFileWriter {
 public:
  explicit ZoomFileWriter(std::string path);
  ~ZoomFileWriter();
  ZoomFileWriter(const ZoomFileWriter&) = delete;
  ZoomFileWriter& operator=(const ZoomFileWriter&) = delete;

  void save(int level);

 private:
  void write_waiting();

  const std::string path_;
  std::mutex mutex_;
  std::optional<int> waiting_;  // guarded by mutex_; a write job is given while it holds a level
  base::SerialWorker worker_;   // last: its end runs the job still given, which uses the members above
};

}  // namespace quillomar::zoom
