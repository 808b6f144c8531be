#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quillomar Desktop and starts it. Without a display it starts a virtual one (Xvfb).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/packages.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"
build_project

# The web engine's sandbox refuses to run as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo "No display found: starting the application on a virtual display :$n (Xvfb)."
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap 'kill $wm $xvfb 2>/dev/null' EXIT
  "$ROOT/build/quillomar-desktop"
else
  exec "$ROOT/build/quillomar-desktop"
fi
