# SPDX-License-Identifier: MIT
# A network namespace for a benchmark: loopback only, a resolver that answers nothing, and the
# hosts file given on standard input, so names resolve without a packet leaving the machine.
# Sourced by the benchmark scripts.

# bench_netns_add NAME < hosts
bench_netns_add() {
  ip netns add "$1"
  ip -n "$1" link set lo up
  mkdir -p "/etc/netns/$1"
  echo "nameserver 127.0.0.1" > "/etc/netns/$1/resolv.conf"
  cat > "/etc/netns/$1/hosts"
}

# bench_netns_delete NAME
bench_netns_delete() {
  ip netns delete "$1" 2>/dev/null || true
  rm -rf "/etc/netns/$1"
}
