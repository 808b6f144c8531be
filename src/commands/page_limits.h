// SPDX-License-Identifier: MIT
// The caps on what one page may ask of the shell through the command families path, event, image,
// menu, tray and resources. A call beyond a cap is refused and changes nothing.
#pragma once

#include <cstddef>

namespace quillomar::commands::limits {

// Resources (images, menus, tray icons) that one page holds at a time, and tray icons among them.
inline constexpr std::size_t kResourcesPerPage = 256;
inline constexpr std::size_t kTrayIconsPerPage = 8;

// Bytes that one page's objects hold at a time: image pixels (an image that menu items and tray
// icons share counts once), and the texts and items of menus and tray icons.
inline constexpr std::size_t kPageBytes = 32 * 1024 * 1024;

// Images: each side 1 to 512 pixels, so at most 1 MiB of RGBA; encoded image data at most 1 MiB.
inline constexpr int kImageSide = 512;
inline constexpr std::size_t kEncodedImageBytes = 1024 * 1024;

// Menus: items in one menu with all its submenus, and how deep submenus nest.
inline constexpr std::size_t kMenuItems = 1000;
inline constexpr std::size_t kMenuDepth = 8;

// Texts (menu item texts, tooltips, titles) and names (menu item ids, tray ids).
inline constexpr std::size_t kTextBytes = 1024;
inline constexpr std::size_t kIdBytes = 256;

// Events: the name, the payload as JSON text, and the listeners of one page.
inline constexpr std::size_t kEventNameBytes = 256;
inline constexpr std::size_t kEventPayloadBytes = 256 * 1024;
inline constexpr std::size_t kListenersPerPage = 256;

// Paths: one path's length, and how many paths one call joins or resolves.
inline constexpr std::size_t kPathBytes = 4096;
inline constexpr std::size_t kPathParts = 256;

}  // namespace quillomar::commands::limits
