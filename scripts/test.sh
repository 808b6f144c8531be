#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quillomar Desktop and runs every functional test: the unit tests, the desktop tests of the
# real binary under Xvfb (one entry per file, in parallel), and the Debian package test. The
# desktop and package tests need root, for the network namespaces they create and the package they
# install. The sanitizer builds and the fuzz targets have a command of their own
# (scripts/sanitizers.sh), and so has the Debian 13 build (scripts/debian13.sh). A failed test
# fails the run.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/packages.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project
# The unit tests side by side, then the desktop tests, one entry per file, as many desktops at a
# time as there are processors (a long file runs a few pytest-xdist workers and counts as that many),
# then the package test, which installs into /usr and so runs alone.
(cd "$ROOT/build" && ctest -L unit -j "$(nproc)" --output-on-failure &&
  ctest -L desktop -j "$(nproc)" --output-on-failure && ctest -L package --output-on-failure)
