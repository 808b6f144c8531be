#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The login agent file under kill -9: a writer replaces the file over and over (switching between on
# and off) and is killed with SIGKILL at a random moment, the given number of times (1000 by
# default). After each kill the file must be whole: exactly the text written for "on" or for "off",
# never cut, empty or unreadable. Prints the writes done, the kills, and the files found whole.
#   bench/login_agent_kill.sh [build folder] [kills]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
KILLS=${2:-1000}
WRITER="$BUILD/quillomar_login_agent_writer"
HOME_DIR=$(mktemp -d)
trap 'rm -rf "$HOME_DIR"' EXIT
FILE="$HOME_DIR/Library/LaunchAgents/io.quillomar.desktop.plist"

# The two texts a write may leave, as the writer makes them.
whole=()
for choice in on off; do
  HOME="$HOME_DIR" "$WRITER" "$choice"
  whole+=("$(sha256sum <"$FILE" | cut -d' ' -f1)")
done

cut=0 writes=0 leftovers=0
for ((i = 1; i <= KILLS; i++)); do
  HOME="$HOME_DIR" "$WRITER" >"$HOME_DIR/out" &
  pid=$!
  sleep "0.00$((RANDOM % 10))$((RANDOM % 10))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  writes=$((writes + $(grep -c written "$HOME_DIR/out" || true)))
  sum=$(sha256sum <"$FILE" 2>/dev/null | cut -d' ' -f1 || true)
  if [ "$sum" != "${whole[0]}" ] && [ "$sum" != "${whole[1]}" ]; then
    cut=$((cut + 1))
    echo "kill $i: the file is not whole" >&2
  fi
  # Temporary files a killed write leaves beside the file.
  leftovers=$(find "$(dirname "$FILE")" -type f ! -name "$(basename "$FILE")" | wc -l)
done
echo "kills:                     $KILLS"
echo "writes completed:          $writes"
echo "files found cut or wrong:  $cut"
echo "temporary files left over: $leftovers"
