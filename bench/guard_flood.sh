#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The guard listener of the real program under a flood: inside a network namespace of its own,
# starts a running copy, sends COUNT connections (10000 by default) to its guard port, mixed
# proper wake-ups, silent peers, garbage, oversized writes and half-closed connections
# (guard_flood.py), and prints what was served, and the copy's open descriptors and memory before
# and after.
#
#   bench/guard_flood.sh [BUILD_DIR] [COUNT]     (root)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
count=${2:-10000}
source "$here/netns.sh"
bench_running_copy_setup "${1:-}" qdflood

bench_running_copy "$ns" "$app" "$work" app.quillomar.ai quillomar.ai
app_pid=$bench_app_pid
sleep 3  # let the page settle

figures() { echo "$(ls "/proc/$app_pid/fd" | wc -l) descriptors, $(awk '/^VmRSS/ {print $2, $3}' "/proc/$app_pid/status")"; }
before=$(figures)
ip netns exec "$ns" python3 "$here/guard_flood.py" 127.0.0.1:45981 "$count"
sleep 2
after=$(figures)
kill -0 "$app_pid" 2>/dev/null || { echo "the running copy ended during the flood" >&2; exit 1; }
echo "running copy before: $before"
echo "running copy after:  $after"
