#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quillomar Desktop and runs every test: unit tests, then the desktop tests of the real
# binary under Xvfb (these need root, for the network namespaces they create); then the unit
# tests again built with sanitizers, and each fuzz target for a short fixed time from its seed
# corpus (scripts/sanitizers.sh). A failed test, a sanitizer report or a fuzz crash fails the run.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/packages.sh"
FUZZ_SECONDS_EACH=20

ensure_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_project
(cd "$ROOT/build" && ctest --output-on-failure)
bash "$ROOT/scripts/sanitizers.sh" "$FUZZ_SECONDS_EACH"
