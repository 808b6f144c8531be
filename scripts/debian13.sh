#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Debian 13 (trixie, Qt 6.8): builds the program from this checkout in a Debian 13 root, runs the
# unit tests there (a compiler warning fails the run), makes the Debian 13 package, runs the package test and
# the desktop tests named below on it, installs the package, and starts the installed program once
# with --version and once on a virtual display (the window appears; a second launch exits 0).
#
# The root is made once with mmdebstrap from Debian's archive, with the packages of
# scripts/packages.sh, and kept in the cache folder (first argument, /var/cache/quillomar-debian13
# by default) together with a compiler cache; it is made again when the package lists change or it
# is older than a week. Each run works on an overlay of it, in a mount and network namespace of its
# own (loopback only), so the cached root stays as made and nothing reaches the machine's
# displays, ports or /usr. The package made is left in that folder (debian13/*.deb). Needs root.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CACHE=${1:-/var/cache/quillomar-debian13}
SUITE=trixie
MIRROR=http://deb.debian.org/debian
# The desktop tests whose behaviour depends on the web engine's version: permission prompts,
# notifications and downloads, and the pages' colour scheme.
DESKTOP_TESTS="test_permissions.py test_downloads.py test_color_scheme.py"

if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/debian13.sh needs root (mmdebstrap, chroot, mounts)" >&2
  exit 1
fi
source "$ROOT/scripts/packages.sh"
# What the desktop tests this stage does not run need (the Wayland compositor, the autostart runner,
# the session-manager and accessibility libraries) stays out of the root: they are a sixth of its
# packages, and the root is made afresh on every CI machine.
NOT_NEEDED=" weston dex libsm6 libice6 at-spi2-core python3-pyatspi sway waybar grim "
PACKAGES=(ccache ca-certificates)
for package in "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"; do
  [[ $NOT_NEEDED == *" $package "* ]] || PACKAGES+=("$package")
done
stage() { printf '\n=== debian13: %s (%ds)\n' "$*" "$SECONDS"; }

# The cached root: made again after a week; packages added to the lists are installed into it.
make_root() {
  local key
  key=$(printf '%s\n' "$SUITE" "${PACKAGES[@]}" | sort | sha256sum | cut -d' ' -f1)
  if [ -f "$CACHE/root.key" ] && [ -z "$(find "$CACHE/root.made" -mtime +7)" ]; then
    if [ "$(cat "$CACHE/root.key")" != "$key" ]; then
      stage "installing the changed package lists into the Debian 13 root"
      unshare --mount -- bash -euo pipefail -c '
        mount --rbind /dev "$1/dev"; mount -t proc proc "$1/proc"; shift
        cp /etc/resolv.conf "$0/etc/resolv.conf"
        chroot "$0" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive chroot "$0" apt-get install -y -qq --no-install-recommends "$@"' \
        "$CACHE/root" "$CACHE/root" "${PACKAGES[@]}"
      echo "$key" > "$CACHE/root.key"
    fi
    stage "reusing the Debian 13 root in $CACHE/root"
    return
  fi
  stage "making the Debian 13 root with mmdebstrap"
  rm -rf "$CACHE/root" "$CACHE/root.new" "$CACHE/root.key" "$CACHE/root.made"
  mkdir -p "$CACHE"
  mmdebstrap --variant=minbase --aptopt='APT::Install-Recommends "false"' \
    --include="$(IFS=,; echo "${PACKAGES[*]}")" "$SUITE" "$CACHE/root.new" "$MIRROR"
  mv "$CACHE/root.new" "$CACHE/root"
  echo "$key" > "$CACHE/root.key"
  touch "$CACHE/root.made"
}

# An overlay of the root, with the kernel's file systems, a source copy and the compiler cache.
mount_work_root() {
  WORK=$(mktemp -d /var/tmp/quillomar-debian13.XXXXXX)
  R=$WORK/root
  trap 'umount -R "$R" 2>/dev/null || umount -R -l "$R"; rm -rf --one-file-system "$WORK"' EXIT
  mkdir -p "$WORK"/{upper,work,root} "$CACHE/ccache"
  mount -t overlay overlay -o "lowerdir=$CACHE/root,upperdir=$WORK/upper,workdir=$WORK/work" "$R"
  mount --rbind /dev "$R/dev"
  mount -t tmpfs tmpfs "$R/dev/shm"
  mount -t proc proc "$R/proc"
  mount -t sysfs sysfs "$R/sys"
  mount -t tmpfs tmpfs "$R/tmp"
  mount -t tmpfs tmpfs "$R/run"
  mkdir -p "$R/ccache" "$R/src"
  mount --bind "$CACHE/ccache" "$R/ccache"
  tar -C "$ROOT" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -C "$R/src" -xf -
}

# Runs a shell command inside the root. There, "brief N LOG COMMAND..." keeps COMMAND's output in
# LOG and shows its last N lines, or all of it when COMMAND fails, so the log shows each step's
# outcome and every failure in full.
in_root() {
  chroot "$R" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=dumb \
    CCACHE_DIR=/ccache CCACHE_BASEDIR=/ CMAKE_CXX_COMPILER_LAUNCHER=ccache \
    DEBIAN_FRONTEND=noninteractive bash -euo pipefail -c '
      brief() {
        local lines=$1 log=$2; shift 2
        "$@" >"$log" 2>&1 || { local status=$?; cat "$log"; echo "failed with exit status $status: $*"; return "$status"; }
        tail -n "$lines" "$log"
      }
      '"$1"
}

if [ "${QUILLOMAR_DEBIAN13_NAMESPACES:-}" != 1 ]; then
  SECONDS=0
  ensure_packages "${DEBIAN13_PACKAGES[@]}"
  make_root
  # The rest runs in a mount namespace and a network namespace of its own.
  exec env QUILLOMAR_DEBIAN13_NAMESPACES=1 SECONDS_BEFORE=$SECONDS \
    unshare --mount --net --propagation private -- bash "$0" "$CACHE"
fi
SECONDS=${SECONDS_BEFORE:-0}
ip link set lo up
mount_work_root
in_root 'echo "Debian $(cat /etc/debian_version), Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev), Qt WebEngine $(dpkg-query -W -f="\${Version}" qt6-webengine-dev), $(g++ --version | head -1)"'

# A compiler warning fails the stage at its end, after the other steps have shown what they show.
stage "build"
in_root 'brief 0 /tmp/configure.log cmake -S /src -B /build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
         brief 1 /tmp/build.log cmake --build /build
         grep -A3 "warning:" /tmp/build.log || true
         echo "compiler warnings: $(grep -c "warning:" /tmp/build.log)"'
warnings=$(grep -c "warning:" "$R/tmp/build.log" || true)

stage "unit tests"
in_root 'cd /build && brief 3 /tmp/unit.log ctest -L unit -j "$(nproc)" --output-on-failure --no-label-summary'

stage "the package: made and installed"
mkdir -p "$CACHE/debian13"
in_root 'cd /build && brief 1 /tmp/cpack.log cpack -G DEB -B /tmp/deb'
deb=$(basename "$(ls "$R"/tmp/deb/*.deb)")
cp "$R/tmp/deb/$deb" "$CACHE/debian13/"
in_root "dpkg-deb --field /tmp/deb/$deb Package Version Depends | sed 's/, /,\n    /g'
         brief 2 /tmp/install.log apt-get install -y /tmp/deb/$deb"

stage "the installed program: --version"
in_root 'quillomar-desktop --version'

stage "the installed program on a virtual display: the window, then a second launch"
in_root 'Xvfb :7 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null & xvfb=$!
         trap "kill $xvfb" EXIT
         export DISPLAY=:7 HOME=/tmp/home QTWEBENGINE_DISABLE_SANDBOX=1
         mkdir -p "$HOME"
         for _ in $(seq 100); do [ -e /tmp/.X11-unix/X7 ] && break; sleep 0.2; done
         quillomar-desktop >/tmp/first.log 2>&1 & first=$!
         wid=$(timeout 180 xdotool search --sync --onlyvisible --pid "$first" --name Quillomar | head -1) || true
         [ -n "$wid" ] || { echo "no window within 180 s; the program said:"; cat /tmp/first.log; exit 1; }
         xwininfo -id "$wid" | sed -n "s/^xwininfo: //p; s/^ *\\(Width\\|Height\\|Map State\\)/  \\1/p"
         second=0; timeout 60 quillomar-desktop || second=$?
         echo "second launch: exit status $second"
         [ "$second" -eq 0 ]
         kill -0 "$first" && echo "first launch: still running"
         kill "$first"; wait "$first" || true
         apt-get purge -y -qq quillomar-desktop >/dev/null'

stage "package test (made, checked, installed, started from the PATH, removed)"
in_root 'cd /build && brief 3 /tmp/package.log ctest -R "^package$" --output-on-failure --no-label-summary'

stage "desktop tests: $DESKTOP_TESTS"
in_root "cd /src/tests/desktop && export QUILLOMAR_BINARY=/build/quillomar-desktop && brief 3 /tmp/desktop.log python3 -m pytest -q -p no:cacheprovider \
           \$(python3 -c 'import xdist' 2>/dev/null && printf -- '-n 2') \
           \$(python3 -c 'import pytest_rerunfailures' 2>/dev/null && printf -- '--reruns 2 -rR') \
           $DESKTOP_TESTS"

if [ "$warnings" -ne 0 ]; then
  echo "debian13: the build gave $warnings compiler warnings (see the build step)" >&2
  exit 1
fi
stage "done"
