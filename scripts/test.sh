#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quillomar Desktop and runs every test: unit tests, then the desktop tests of the real
# binary under Xvfb (these need root, for the network namespaces they create).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/packages.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project
cd "$ROOT/build"
ctest --output-on-failure
