// SPDX-License-Identifier: MIT
// The bytes kept for one download, whatever the web engine does with its own file.
//
// Two names, each with one meaning:
//   "<name>.part"           the kept part: the most bytes any try of the download has received. Its
//                           name marks it unfinished. Only this owner renames or removes it.
//   "<name>.part.download"  the file of the try that runs now: the web engine's (it renames it to
//                           "<name>.part" once the last byte is there), or the program's own
//                           fetch of a download continued at a later start.
// While the running try holds more than the kept part, the kept part is a second link to the
// try's file, so the bytes outlive the engine deleting its file (it does so when it gives a
// download up, at times before it tells). One rule: the larger part is never deleted before the
// download completes or the user removes it.
#pragma once

#include <cstdint>
#include <string>

namespace quillomar::downloads {

class KeptPart {
 public:
  // kept_path is "<directory>/<name>.part".
  explicit KeptPart(std::string kept_path) : kept_(std::move(kept_path)) {}

  const std::string& path() const { return kept_; }
  // The running try's file.
  std::string try_file() const;
  // The bytes kept now; 0 when there is no kept part.
  std::int64_t kept_bytes() const;

  // While bytes come in, and when a try ends without completing (broken, or the program quits):
  // when the try's file holds more than the kept part, the kept part becomes a second link to it
  // (the smaller earlier part goes). Answers whether a kept part exists afterwards.
  bool keep();

  // Before a try that starts from the first byte under the try file's name (the page is asked
  // again, or a fetch is answered in full) and after the engine is gone: after keep(), the try
  // file's name goes, so that nothing a new writer opens (and empties) is a name of the kept
  // bytes. The engine's own resume needs its file and must not come after this.
  void release_try_file();

  // The download completed and its whole file is at path() (the engine renamed its file there; a
  // rename onto another name of the same file leaves the old name, which goes here).
  void complete();

  // The user removes the download: the kept part and the try's file go.
  void remove();

 private:
  std::string kept_;
};

}  // namespace quillomar::downloads
