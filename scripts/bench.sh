#!/usr/bin/env bash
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
# Self cost per object: the benchmark binary holds all of Tolvane's own code (static libraries).
share=$(callgrind_annotate --threshold=100 "$profile" | awk '
  /^ *[0-9,]+ .*\[.*\]$/ {
    n = $1; gsub(",", "", n); total += n
    if ($0 ~ /tolvane_bench\]$/) own += n
  }
  END { if (total > 0) printf "%.3f", 100 * own / total; else print "-1" }')

echo "Running the benchmark set..." >&2
xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" --own-share "$share" --memory-frames "$frames"
