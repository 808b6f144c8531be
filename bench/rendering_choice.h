// SPDX-License-Identifier: MIT
// How a GTK 4 + WebKitGTK window renders on this machine, decided from the OpenGL renderer string that
// EGL reports before GTK starts. Plain C++: no toolkit, no GL; the caller reads the string and applies
// the choice (GSK_RENDERER and WebKit's hardware acceleration policy).
//
// Why: on a software rasteriser (Mesa's llvmpipe, softpipe, swrast; virtual machines, remote desktops,
// machines without a GPU) GTK's GL renderer and WebKit's accelerated compositing draw every frame on
// the processor, which costs start-up time, memory and CPU for nothing; cairo and no compositing are
// cheaper there. With a real GPU the toolkit's and the engine's defaults are best.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace quillomar::rendering {

enum class Choice {
  defaults,  // a hardware GL: GTK's own renderer, WebKit's default acceleration policy
  software,  // GSK_RENDERER=cairo and WebKit's hardware acceleration policy "never"
};

// True when renderer (GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)") names a software
// rasteriser. The match is on whole words, case-insensitive, so that a GPU whose name merely
// contains one of the words (none today) would need the word standing alone.
inline bool is_software_renderer(std::string_view renderer) {
  static constexpr std::array<std::string_view, 4> software{"llvmpipe", "softpipe", "swrast", "swiftshader"};
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (std::string_view word : software) {
    for (auto at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
      bool starts = at == 0 || !is_word(lower[at - 1]);
      std::size_t end = at + word.size();
      bool ends = end == lower.size() || !is_word(lower[end]);
      if (starts && ends) return true;
    }
  }
  return false;
}

// The choice for a machine whose EGL reported renderer, or nothing when no GL context could be made
// at all: then GTK's GL renderer would fall back on its own, and cairo is the path that works.
inline Choice choose(const std::optional<std::string>& renderer) {
  if (!renderer || renderer->empty() || is_software_renderer(*renderer)) return Choice::software;
  return Choice::defaults;
}

// The choice when the environment may already name GSK_RENDERER: a renderer the user set stands, and
// then nothing else is changed either (they chose how this machine renders).
inline Choice choose(const std::optional<std::string>& renderer, const char* gsk_renderer) {
  if (gsk_renderer && *gsk_renderer) return Choice::defaults;
  return choose(renderer);
}

// What the benchmark prints: "software" or "defaults".
inline std::string_view name(Choice choice) {
  return choice == Choice::software ? "software" : "defaults";
}

}  // namespace quillomar::rendering
