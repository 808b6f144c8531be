#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's logic under sanitizers, without the Qt backend, in build folders of their own:
#   build-asan  clang with AddressSanitizer and UndefinedBehaviorSanitizer: every unit test, and the
#               fuzz targets, each run for a short time (seconds per target, the first argument,
#               20 by default; 0 skips them)
#   build-tsan  clang with ThreadSanitizer: the unit tests of the code that runs threads (label
#               threads: the reconnect monitor, the shared online-status probe, the guard listener,
#               the context thread)
# The second argument names the builds to run, "asan tsan" by default.
# A sanitizer report fails the run.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/packages.sh"
FUZZ_SECONDS=${1:-20}
KINDS=${2:-asan tsan}

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# die_after_fork=0: the death tests fork a process that has threads and end it in a fatal error;
# the runtime would otherwise refuse the child's own threads before the error is reached.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0

# Tests that starve their process of what the sanitizer runtimes need themselves: descriptors (the
# runtime checks memory and starts its symbolizer through new ones, and reports a false fault
# without them) and address space (a sanitized process reserves terabytes of shadow memory).
STARVING='^(GuardListener[A-Za-z]*\.AcceptErrorsNeitherEndNorSpinTheLoop|SpawnDetached\.ThreadThatCannotBeCreatedIsFatal)$'

if [[ " $KINDS " == *" asan "* ]]; then
  build_sanitized asan
  (cd "$ROOT/build-asan" && ctest -L unit -E "$STARVING" -j "$(nproc)" --output-on-failure)
fi

if [[ " $KINDS " == *" tsan "* ]]; then
  build_sanitized tsan quillomar_thread_tests
  # ThreadSanitizer's runtime of this clang needs the narrower address layout of a process without
  # address-space randomisation.
  (cd "$ROOT/build-tsan" && setarch "$(uname -m)" -R ctest -L threads -E "$STARVING" -j "$(nproc)" --output-on-failure)
fi

if [ "$FUZZ_SECONDS" -gt 0 ]; then
  bash "$ROOT/bench/fuzz.sh" "$FUZZ_SECONDS"
fi
