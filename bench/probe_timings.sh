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
bench="$build/quillomar_probe_bench"
[[ -x "$bench" ]] || { echo "no benchmark at $bench: build first" >&2; exit 1; }

ns="qprobebench$$"
cleanup() {
  ip netns delete "$ns" 2>/dev/null || true
  rm -rf "/etc/netns/$ns"
}
trap cleanup EXIT

ip netns add "$ns"
ip -n "$ns" link set lo up
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" > "/etc/netns/$ns/resolv.conf"
cat > "/etc/netns/$ns/hosts" <<HOSTS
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
