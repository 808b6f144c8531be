# SPDX-License-Identifier: MIT
# A network namespace for a benchmark (loopback only, a resolver that answers nothing, and the
# hosts file given on standard input, so names resolve without a packet leaving the machine), and
# the program's running copy inside one.
# Sourced by the benchmark scripts.

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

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

# bench_running_copy NAME APP WORK HOSTNAME...: starts APP as the running copy, in a new network
# namespace NAME whose hosts file maps the given names to 127.0.0.1, in a process group of its own
# (the web engine's helpers included), on Qt's offscreen platform with its home in WORK/home and
# its output in WORK/running.log, and waits until its guard port listens. Sets bench_app_pid;
# bench_running_copy_stop ends the copy and removes the namespace.
bench_running_copy() {
  local ns=$1 app=$2 work=$3
  shift 3
  bench_ns=$ns
  echo "127.0.0.1 localhost $*" | bench_netns_add "$ns"
  mkdir -p "$work/home"
  setsid ip netns exec "$ns" env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen \
    QTWEBENGINE_DISABLE_SANDBOX=1 "$app" > "$work/running.log" 2>&1 &
  bench_app_pid=$!
  for _ in $(seq 300); do
    if ip netns exec "$ns" ss -Htln 'sport = :45981' | grep -q .; then return 0; fi
    if ! kill -0 "$bench_app_pid" 2>/dev/null; then echo "the running copy ended:" >&2; cat "$work/running.log" >&2; return 1; fi
    sleep 0.1
  done
  echo "the running copy never listened" >&2
  return 1
}

bench_running_copy_stop() {
  if [[ -n "${bench_app_pid:-}" ]]; then
    kill -KILL -- "-$bench_app_pid" 2>/dev/null || true
    wait "$bench_app_pid" 2>/dev/null || true
  fi
  if [[ -n "${bench_ns:-}" ]]; then bench_netns_delete "$bench_ns"; fi
}

# bench_running_copy_setup BUILD_DIR NS_PREFIX: what a benchmark of the running copy starts with.
# Sets app (the program in BUILD_DIR, by default the build folder beside bench/; the script ends if
# it is not built), work (a scratch folder) and ns (a namespace name unique to this run), and ends
# the running copy and removes both on exit.
bench_running_copy_setup() {
  local build
  build=$(cd "${1:-$bench_dir/../build}" && pwd)
  app="$build/quillomar-desktop"
  [[ -x "$app" ]] || { echo "no executable at $app: build first" >&2; exit 1; }
  work=$(mktemp -d)
  ns="$2$$"
  trap bench_running_copy_cleanup EXIT
}

bench_running_copy_cleanup() {
  bench_running_copy_stop
  rm -rf "$work"
}
