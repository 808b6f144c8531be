#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every fuzz target (fuzz/) for the given seconds each (60 by default), built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan, starting from the seed corpus in
# fuzz/corpus/<target>; what a run adds to the corpus stays in build-asan/corpus/<target>.
# Prints, per target: executions, executions per second, coverage (edges) and features; a crash,
# leak or sanitizer report stops the script with the reproducing input in build-asan/fuzz-out/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/packages.sh"
SECONDS_EACH=${1:-60}
TARGETS=(json utf8 url families bridge)

ensure_packages "${BUILD_PACKAGES[@]}" "${SANITIZER_PACKAGES[@]}"
build_sanitized asan >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
OUT="$ROOT/build-asan/fuzz-out"
mkdir -p "$OUT"
printf '%-10s %12s %10s %8s %8s\n' target executions exec/s cov ft
for target in "${TARGETS[@]}"; do
  corpus="$ROOT/build-asan/corpus/$target"
  mkdir -p "$corpus"
  log="$OUT/$target.log"
  if ! "$ROOT/build-asan/fuzz_$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$OUT/$target-" "$corpus" "$ROOT/fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz_$target found a fault; see $log" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  printf '%-10s %12s %10s %8s %8s\n' "$target" "$runs" "$speed" "$cov" "$ft"
done
