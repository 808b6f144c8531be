// SPDX-License-Identifier: MIT
// Continuing a kept part at a later start, when the web engine no longer knows the download: a
// request for the bytes after the kept ones, and what its answer allows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillomar::downloads {

// The Range header's value that asks for the bytes after the first kept_bytes: "bytes=N-".
std::string range_request(std::int64_t kept_bytes);

enum class ContinuationAnswer {
  Append,     // the answer's body is the rest: it goes after the kept bytes
  StartOver,  // the answer's body is the whole file: a new try from the first byte
  Complete,   // nothing is missing: the kept part is the whole file
  Refused,    // nothing of the answer may be used; the kept part stays as it is
};

// What the answer (HTTP status, its Content-Range header, empty when it had none) to
// range_request(kept_bytes) allows. recorded_total is the size the server announced when the
// download ran (-1 when it did not): a different size means another file, whose bytes never join
// the kept ones. 206 must give exactly the rest ("bytes N-E/T", N = kept_bytes, E = T - 1); 200 is
// the whole file; 416 ("bytes */T") means complete only when T is the kept size.
ContinuationAnswer judge_continuation(int status, std::string_view content_range, std::int64_t kept_bytes,
                                      std::int64_t recorded_total);

}  // namespace quillomar::downloads
