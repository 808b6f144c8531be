// SPDX-License-Identifier: MIT
#include "shell/backend_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "base/executable_path.h"
#include "base/fatal.h"

namespace quillomar::shell {
namespace {

// Only absolute paths derived from the executable's own location are tried, so LD_LIBRARY_PATH,
// the current folder and the like cannot redirect which toolkit code runs.
std::filesystem::path find_library() {
  std::optional<std::string> self = base::running_executable_path();
  std::filesystem::path exe = self ? std::filesystem::path(*self) : std::filesystem::path();
  if (!exe.is_absolute()) {
    base::fatal(std::string("unable to load the desktop shell ") + kBackendLibrary +
               ": the program's own location is unknown");
  }
  std::error_code error;
  auto dir = exe.parent_path();
  auto beside = dir / kBackendLibrary;
  if (std::filesystem::exists(beside, error)) return beside;
  auto installed = dir.parent_path() / "lib" / "quillomar-desktop" / kBackendLibrary;
  if (std::filesystem::exists(installed, error)) return installed;
  return beside;
}

// The loader's last reason on one line.
std::string loader_reason() {
  const char* reason = dlerror();
  std::string text = reason ? reason : "unknown reason";
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

}  // namespace

std::unique_ptr<Backend> load_desktop_backend() {
  std::string path = find_library().string();
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) base::fatal("unable to load the desktop shell " + path + ": " + loader_reason());
  using Factory = Backend* (*)();
  (void)dlerror();
  auto factory = reinterpret_cast<Factory>(dlsym(library, kBackendFactory));
  if (!factory) base::fatal("unable to load the desktop shell " + path + ": " + loader_reason());
  // The library stays loaded for the life of the process.
  std::unique_ptr<Backend> backend(factory());
  if (!backend) base::fatal("unable to load the desktop shell " + path + ": its factory made no backend");
  return backend;
}

}  // namespace quillomar::shell
