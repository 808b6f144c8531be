// SPDX-License-Identifier: MIT
// The bytes a running download has received, kept whatever the web engine does with its file.
// partial is the download's partial file ("<name>.part"); the engine writes partial + ".download"
// and renames it to partial once the last byte is there.
#pragma once

#include <string>

namespace quillomar::downloads {

// While bytes come in: makes partial + ".kept" a second link to the engine's file, the one it
// writes now (it may start a new file when it starts a download again from the start).
void link_received_part(const std::string& partial);

// A download that broke off: the bytes received stay as partial (from the second link, or from
// the engine's file when no second link was made yet; of a retry, the larger of its part and the
// one kept before). False when there are none.
bool keep_broken_part(const std::string& partial);

// A broken download about to be resumed: partial stops being a second name of the engine's file,
// which the engine continues and at the end renames to partial (a rename onto another name of the
// same file would change nothing and leave the engine's file behind). A partial file of its own
// stays: the engine starts again from the start when its file is gone, and replaces it at the end.
void return_part_to_engine(const std::string& partial);

// A broken download asked for again from the start: its bytes wait under the second link's name,
// which the new download's bytes take over once they come in.
void set_part_aside(const std::string& partial);

// A complete download, renamed to partial by the engine: the second link goes.
void drop_second_link(const std::string& partial);

// A cancelled download: all of its files go.
void remove_parts(const std::string& partial);

}  // namespace quillomar::downloads
