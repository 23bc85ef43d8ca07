#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds the benchmarks (Release) and runs the whole set on a virtual
# X display: the solver against Orocos KDL, the frame budget, memory, and the share of a frame's
# instructions spent in Tolvane's own code (counted by callgrind). Prints one table.
#   scripts/bench.sh [MEMORY-FRAMES]   (default 100000)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-100000}
bash scripts/install-deps.sh bench
bash scripts/build.sh build/bench Release -DTOLVANE_BENCH=ON -DTOLVANE_TESTS=OFF
bin=build/bench/bench/tolvane_bench
profile=build/bench/frame.callgrind

echo "Counting the instructions of 50 frames with every setting on (callgrind)..." >&2
xvfb-run -a -s "-screen 0 1280x1024x24" valgrind --tool=callgrind --collect-atstart=no \
  --toggle-collect='tolvane::bench::drawFrames*' --callgrind-out-file="$profile" \
  "$bin" --profile-frames 50 2>/dev/null
# Self cost per function. The benchmark binary holds all of Tolvane's own code (static
# libraries) and also the stand-in for the haptic device libraries (the hd*, hl* calls and the
# simulation behind them), which is counted apart: in use those are the vendor's libraries.
shares=$(callgrind_annotate --threshold=100 "$profile" | awk '
  /^ *[0-9,]+ .*\[.*\]$/ {
    n = $1; gsub(",", "", n); total += n
    if ($0 ~ /tolvane_bench\]$/) {
      if ($0 ~ /tolvane::(hd|hl)[A-Z]|tolvane::(devsim|devlib)::/) device += n; else own += n
    }
  }
  END { if (total > 0) printf "%.3f %.3f", 100 * own / total, 100 * device / total; else print "-1 -1" }')
read -r share device <<<"$shares"

echo "Running the benchmark set..." >&2
xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" --own-share "$share" --device-share "$device" \
  --memory-frames "$frames"
