// SPDX-License-Identifier: MIT
// The built-in configuration: every value that fixes the application's identity, its window,
// its icons and the addresses it talks to. Nothing here is read from a file or the environment.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace quillomar::config {

// Identity and package information.
inline constexpr std::string_view kProductName = "Quillomar";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "io.quillomar.desktop";
inline constexpr std::string_view kPackageName = "quillomar-desktop";
inline constexpr std::string_view kDescription = "Quillomar Desktop App (built with the Quillomar window shell 2)";
inline constexpr std::string_view kAuthors = "Quillomar Team <team@quillomar.ai>";
// The window shell's own version, as the shell reports it to pages.
inline constexpr std::string_view kShellVersion = "2.0.0";

// The live platform and the offline bundle.
inline constexpr std::string_view kLiveUrl = "https://app.quillomar.ai/chat";
inline constexpr std::string_view kOfflineUrl = "quill://localhost/index.html#/chat";
inline constexpr std::string_view kPlatformProbeAddress = "app.quillomar.ai:443";
inline constexpr std::array<std::string_view, 2> kPlatformOriginPatterns = {
    "https://*.quillomar.ai/*",
    "https://quillomar.ai/*",
};
// The domain of those patterns: the platform's hosts are it and the names under it.
inline constexpr std::string_view kPlatformDomain = "quillomar.ai";
// The shell's private scheme that serves the application's own pages.
inline constexpr std::string_view kLocalScheme = "quill";
// The application runs in development mode: its base address is the live chat page.
inline constexpr std::string_view kDevelopmentUrl = kLiveUrl;

// Single-instance guard.
inline constexpr std::string_view kInstanceGuardAddress = "127.0.0.1:45981";
inline constexpr std::chrono::milliseconds kGuardConnectTimeout{300};

// Reachability probe and reconnect monitor.
inline constexpr std::chrono::milliseconds kProbeAttemptTimeout{1500};
inline constexpr std::chrono::milliseconds kProbeLookupTimeout{2000};
// Behind a proxy auto-configuration the web engine answers whether the live page loads: the
// longest the probe waits for that load (the script's fetch, the proxy and the platform's answer).
inline constexpr std::chrono::milliseconds kEngineReachLimit{8000};
inline constexpr std::chrono::seconds kReconnectInterval{5};
// After a resume or the network's return: a live page that answers no script within this (and is
// neither loading nor showing a dialog) makes the window ask the user to wait or reload. Longer
// than a page's usual busy spells, so that a page that is merely busy is not questioned.
inline constexpr std::chrono::milliseconds kPageAnswerDeadline{8000};

// The one window.
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowUrl = "index.html";
inline constexpr std::string_view kMainWindowTitle = "Quillomar";
inline constexpr int kMainWindowWidth = 1280;
inline constexpr int kMainWindowHeight = 840;
inline constexpr int kMainWindowMinWidth = 420;
inline constexpr int kMainWindowMinHeight = 600;
// What the window shows until its page has drawn: the platform pages' own background (the offline
// page's stylesheet), light or dark as the desktop is, so the page takes over without a flash.
// 0xRRGGBB.
inline constexpr std::uint32_t kWindowBackgroundLight = 0xf6f7f9;
inline constexpr std::uint32_t kWindowBackgroundDark = 0x14171c;

// Tray.
inline constexpr std::string_view kTrayTooltip = "Quillomar Desktop";

}  // namespace quillomar::config
