#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Soak run: the simulated-stylus viewer (tolvane-sim) with continuous tracking on a virtual
# display for SECONDS (default 600), its resident memory sampled every 10 seconds. Prints the
# samples and a verdict: flat when the last sample exceeds the one after the first 30 seconds
# (the start-up allocations of the renderer) by at most 1 MiB. Fails when the memory grew or the
# viewer did not run to the end and quit through its exit path with code 0.
# Usage: scripts/soak.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--on-display" ]; then # the run itself, inside xvfb-run
  seconds=$2 binary=$3
  "$binary" --track --seconds "$seconds" >/dev/null 2>"$4" &
  pid=$!
  elapsed=0
  while kill -0 "$pid" 2>/dev/null; do
    sleep 10
    elapsed=$((elapsed + 10))
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$elapsed $rss"
  done
  wait "$pid"
  exit
fi

seconds=${1:-600}
bash scripts/install-deps.sh run
dir=build/soak
bash scripts/build.sh "$dir" RelWithDebInfo -DTOLVANE_TESTS=OFF
samples=$PWD/$dir/rss-samples.txt
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --on-display "$seconds" \
  "$PWD/$dir/app/tolvane-sim" "$PWD/$dir/tolvane-sim.stderr" >"$samples" || status=$?

echo "== soak: tolvane-sim --track for $seconds s, resident memory every 10 s =="
awk '{ printf "  %5d s  %8d kB\n", $1, $2 }' "$samples"
cat "$dir/tolvane-sim.stderr"
read -r base last count < <(awk '$1 <= 30 { base = $2 } { last = $2; n++ }
  END { printf "%d %d %d\n", base, last, n }' "$samples")
growth=$((last - base))
echo "soak: $base kB after 30 s, $last kB at the end: $growth kB growth over $count samples"
if [ "$status" -ne 0 ] || [ "$count" -lt $((seconds / 10 - 1)) ]; then
  echo "soak: FAILED: the viewer exited with status $status after $count samples" >&2
  exit 1
fi
if [ "$growth" -gt 1024 ]; then
  echo "soak: FAILED: resident memory grew by $growth kB" >&2
  exit 1
fi
echo "soak: flat"
