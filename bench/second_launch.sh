#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a second launch costs: times RUNS second launches of the real executable from exec to exit
# beside a bare process that does the same connect-and-write, alternating the two, and prints both
# times and their ratio, against two listeners on the guard port, each in a network namespace of
# its own:
#   1. a running copy of the application;
#   2. a program of this user that accepts every connection and then neither reads nor closes it
#      (a launch must not wait for the other end).
#
#   bench/second_launch.sh [BUILD_DIR] [RUNS]     (root; defaults: build, 200)
#
# The running copy uses Qt's offscreen platform, so no display is needed. Nothing leaves the
# machine: the namespaces have only loopback, and map the platform's names to 127.0.0.1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
runs=${2:-200}
source "$here/netns.sh"
bench_running_copy_setup "${1:-}" qdbench
holder_ns="${ns}h"
holder_pid=
cleanup() {
  if [[ -n "$holder_pid" ]]; then kill "$holder_pid" 2>/dev/null || true; wait "$holder_pid" 2>/dev/null || true; fi
  bench_netns_delete "$holder_ns"
  bench_running_copy_cleanup
}
trap cleanup EXIT

# The two helpers, built with the same compiler and optimisation as a release build.
c++ -std=c++20 -O2 -o "$work/bare_wake" "$here/bare_wake.cpp"
c++ -std=c++20 -O2 -o "$work/launch_timer" "$here/launch_timer.cpp"

median() { sed -n "$2p" <<< "$1" | sed 's/.*median_ms=\([0-9.]*\).*/\1/'; }

# time_launches NS HOME TITLE: both programs RUNS times inside NS; prints the two lines and the ratio.
time_launches() {
  local result
  result=$(ip netns exec "$1" env -i PATH=/usr/bin:/bin HOME="$2" "$work/launch_timer" "$runs" "$app" "$work/bare_wake")
  echo "$3:"
  echo "  second launch (quillomar-desktop): $(sed -n 1p <<< "$result" | cut -d' ' -f2-)"
  echo "  bare connect-and-write process:    $(sed -n 2p <<< "$result" | cut -d' ' -f2-)"
  awk -v a="$(median "$result" 1)" -v b="$(median "$result" 2)" \
    'BEGIN { printf "  ratio (median second launch / median bare): %.2f\n", a / b }'
}

echo "nproc: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs: $runs of each, alternating, after 5 warm-up runs of each"

bench_running_copy "$ns" "$app" "$work" app.quillomar.ai other.quillomar.ai quillomar.ai
app_pid=$bench_app_pid
time_launches "$ns" "$work/home" "against the running copy"
kill -0 "$app_pid" 2>/dev/null || { echo "the running copy ended during the runs" >&2; exit 1; }

echo "127.0.0.1 localhost" | bench_netns_add "$holder_ns"
mkdir -p "$work/holder-home"
ip netns exec "$holder_ns" python3 -c '
import resource, socket
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
s = socket.socket()
s.bind(("127.0.0.1", 45981))
s.listen(128)
print("ready", flush=True)
held = []
while True:
    held.append(s.accept()[0])  # never read, never closed
' > "$work/holder.out" &
holder_pid=$!
for _ in $(seq 100); do grep -q ready "$work/holder.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/holder.out" || { echo "the holding listener did not start" >&2; exit 1; }
time_launches "$holder_ns" "$work/holder-home" "against a listener that never reads or closes"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
