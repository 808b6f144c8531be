// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <string>

#include "config/settings.h"

namespace quillomar::connectivity {

// What the page-source operations and the reconnect monitor work with. The addresses are kept as
// text and parsed at each use.
struct PageSettings {
  std::string live_url;       // LiveUrl
  std::string offline_url;    // OfflineUrl
  std::string probe_address;  // PlatformProbeAddress, "host:port"
  std::chrono::milliseconds reconnect_interval;  // the monitor's sleep before each cycle
  // How long a live page may take to answer a script after a resume before the user is asked.
  std::chrono::milliseconds page_answer_deadline = config::kPageAnswerDeadline;
};

}  // namespace quillomar::connectivity
