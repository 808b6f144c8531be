// SPDX-License-Identifier: MIT
// The page commands that tell the offline page whether the user chose it in the tray, so that it
// can say how to go back instead of promising to return by itself, and whether the proxy, not the
// platform, refused the last probe.
#pragma once

#include <string_view>

#include "connectivity/flags.h"
#include "shell/shell.h"

namespace quillomar::connectivity {

inline constexpr std::string_view kOfflineChoiceCommand = "is_offline_by_choice";

// Takes a call named exactly "is_offline_by_choice" and answers it at once with the JSON value
// true while ManualOffline is set, false otherwise; its arguments are ignored. Every other call
// goes to next. Any thread.
shell::CommandHandler with_offline_choice_command(shell::CommandHandler next, PageFlags flags);

inline constexpr std::string_view kProxyRefusalCommand = "is_proxy_refusing";

// Takes a call named exactly "is_proxy_refusing" and answers it at once with the JSON value true
// when the last probe's outcome was ProxyRefused, false otherwise; its arguments are ignored.
// Every other call goes to next. Any thread.
shell::CommandHandler with_proxy_refusal_command(shell::CommandHandler next);

}  // namespace quillomar::connectivity
