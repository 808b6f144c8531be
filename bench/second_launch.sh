#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a second launch costs: inside a network namespace of its own, starts a running copy of the
# application, then times RUNS second launches of the real executable from exec to exit beside a
# bare process that does the same connect-and-write, and prints both times and their ratio.
#
#   bench/second_launch.sh [BUILD_DIR] [RUNS]     (root; defaults: build, 200)
#
# The running copy uses Qt's offscreen platform, so no display is needed. Nothing leaves the
# machine: the namespace has only loopback, and maps the platform's names to 127.0.0.1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-200}
source "$here/netns.sh"
bench_running_copy_setup "${1:-}" qdbench

# The two helpers, built with the same compiler and optimisation as a release build.
c++ -std=c++20 -O2 -o "$work/bare_wake" "$here/bare_wake.cpp"
c++ -std=c++20 -O2 -o "$work/launch_timer" "$here/launch_timer.cpp"

bench_running_copy "$ns" "$app" "$work" app.quillomar.ai other.quillomar.ai quillomar.ai
app_pid=$bench_app_pid

result=$(ip netns exec "$ns" env -i PATH=/usr/bin:/bin HOME="$work/home" "$work/launch_timer" "$runs" "$app" "$work/bare_wake")
kill -0 "$app_pid" 2>/dev/null || { echo "the running copy ended during the runs" >&2; exit 1; }

median() { sed -n "$1p" <<< "$result" | sed 's/.*median_ms=\([0-9.]*\).*/\1/'; }
app_ms=$(median 1)
bare_ms=$(median 2)
echo "runs: $runs of each, alternating, after 5 warm-up runs of each"
echo "second launch (quillomar-desktop): $(sed -n 1p <<< "$result" | cut -d' ' -f2-)"
echo "bare connect-and-write process:    $(sed -n 2p <<< "$result" | cut -d' ' -f2-)"
awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN { printf "ratio (median second launch / median bare): %.2f\n", a / b }'
