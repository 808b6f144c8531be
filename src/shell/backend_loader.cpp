// SPDX-License-Identifier: MIT
#include "shell/backend_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "app/fatal.h"

namespace quillomar::shell {
namespace {

// Only absolute paths derived from the executable's own location are tried, so LD_LIBRARY_PATH
// and the like cannot redirect which toolkit code runs.
std::filesystem::path find_library() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return kBackendLibrary;  // never searched: dlopen gets a path with a slash below
  auto dir = exe.parent_path();
  auto beside = dir / kBackendLibrary;
  if (std::filesystem::exists(beside, error)) return beside;
  auto installed = dir.parent_path() / "lib" / "quillomar-desktop" / kBackendLibrary;
  if (std::filesystem::exists(installed, error)) return installed;
  return beside;
}

}  // namespace

std::unique_ptr<Backend> load_desktop_backend() {
  auto path = find_library();
  std::string text = path.is_absolute() ? path.string() : "./" + path.string();
  void* library = dlopen(text.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) app::fatal("unable to load the desktop shell " + text + ": " + dlerror());
  using Factory = Backend* (*)();
  auto factory = reinterpret_cast<Factory>(dlsym(library, kBackendFactory));
  if (!factory) app::fatal("unable to load the desktop shell " + text + ": " + dlerror());
  // The library stays loaded for the life of the process.
  return std::unique_ptr<Backend>(factory());
}

}  // namespace quillomar::shell
