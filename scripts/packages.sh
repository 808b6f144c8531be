# SPDX-License-Identifier: MIT
# Debian packages the project needs, and a helper that installs the missing ones.
# Sourced by the other scripts.

BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libxcb1-dev
  nlohmann-json3-dev
  qt6-webengine-dev-tools hunspell-en-us  # converts the US English spelling dictionary at build time
  dpkg-dev file
  libgtk-4-dev libwebkitgtk-6.0-dev libegl-dev libgles-dev  # the bare WebKit viewer (bench/), built when present
)
RUN_PACKAGES=(
  bubblewrap xdg-dbus-proxy  # WebKitGTK's web process sandbox
  qt6-qpa-plugins qt6-wayland libqt6webenginecore6-bin libgl1-mesa-dri fonts-dejavu-core
  xvfb xauth openbox dbus
)
TEST_PACKAGES=(
  x11-utils xdotool wmctrl trayer imagemagick libnss3-tools openssl iproute2 procps
  python3 python3-pytest python3-pytest-xdist python3-websocket python3-xlib
  python3-pytest-rerunfailures  # a desktop test that fails is run again, at most twice, and said so
  desktop-file-utils appstream
  libglib2.0-dev  # the unit tests read the autostart entry with GLib's desktop-entry reader
  locales  # the locale sources that a unit test builds a decimal-comma locale from (localedef)
  libsm6 libice6  # the session-manager libraries the logout test speaks to the application with
  dex  # runs the XDG autostart entries of a home as a session start does
  weston  # a headless Wayland compositor for the Wayland start test
  python3-dbus python3-gi xclip  # the recording notification service and the clipboard check
  at-spi2-core python3-pyatspi  # the accessibility bus and the screen-reader-side reading of the accessible tree
  sway waybar grim  # a tiling Wayland compositor, its StatusNotifierItem tray and its screenshots, for the sway tests
)

# The Debian 13 stage (scripts/debian13.sh): makes the Debian 13 root, and gives the stage a
# network namespace with loopback only.
DEBIAN13_PACKAGES=(mmdebstrap iproute2)

# The sanitizer builds and the fuzz targets (scripts/sanitizers.sh, bench/fuzz.sh): clang with its
# sanitizer and libFuzzer runtimes.
SANITIZER_PACKAGES=(clang libclang-rt-14-dev)

# Installs whichever of the given packages are missing (root only; others get a hint).
ensure_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "Installing Debian packages: ${missing[*]}"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds into build/.
build_project() {
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$ROOT/build"
}

# Configures and builds build-<kind> with clang and sanitizers, the program's logic and its unit
# tests only (no Qt backend): kind asan (AddressSanitizer and UndefinedBehaviorSanitizer, with the
# fuzz targets) or tsan (ThreadSanitizer); further arguments name the targets to build (all by
# default).
build_sanitized() {
  local kind=$1
  shift
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  local options=(-DQUILLOMAR_BUILD_BACKEND=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)
  case "$kind" in
    asan) options+=(-DQUILLOMAR_SANITIZE=address,undefined -DQUILLOMAR_BUILD_FUZZERS=ON) ;;
    tsan) options+=(-DQUILLOMAR_SANITIZE=thread) ;;
    *) echo "build_sanitized: asan or tsan, not $kind" >&2; return 1 ;;
  esac
  cmake -S "$ROOT" -B "$ROOT/build-$kind" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
  cmake --build "$ROOT/build-$kind" "${targets[@]}"
}
