#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the reachability probe inside a network namespace of its own (loopback only, a resolver
# that answers nothing, the bench's names in its hosts file), so names can be looked up without a
# packet leaving the machine.
#
#   bench/probe_timings.sh [BUILD_DIR] [RUNS]     (root; defaults: build, 200)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runs=${2:-200}
source "$here/netns.sh"
bench="$build/quillomar_probe_bench"
[[ -x "$bench" ]] || { echo "no benchmark at $bench: build first" >&2; exit 1; }

ns="qprobebench$$"
trap 'bench_netns_delete "$ns"' EXIT

bench_netns_add "$ns" <<HOSTS
127.0.0.1 one.probe.bench
127.0.0.2 two.probe.bench
127.0.0.3 two.probe.bench
127.0.0.4 slow.probe.bench
127.0.0.5 slow.probe.bench
127.0.0.6 three.probe.bench
127.0.0.7 three.probe.bench
127.0.0.8 three.probe.bench
HOSTS

ip netns exec "$ns" "$bench" "$runs"
