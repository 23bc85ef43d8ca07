#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the simulated-stylus viewer (tolvane-sim) with continuous tracking on a virtual display
# under valgrind memcheck for FRAMES frames (default 2000), then quits it through its exit path
# (haptic shutdown, exit code 0). Prints valgrind's summaries and fails when an invalid access,
# a use of an uninitialised value or a definitely lost block comes from the project's own code.
# Reports that arise inside the system's GL, X and GLUT libraries (our code only calls into
# them) are counted apart and do not fail the run. The full report is build/memcheck/memcheck.log.
# Usage: scripts/memcheck.sh [FRAMES]   (valgrind takes about 0.8 s a frame: 2000 in half an hour)
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-2000}
bash scripts/install-deps.sh valgrind

dir=build/memcheck
bash scripts/build.sh "$dir" Debug -DTOLVANE_TESTS=OFF
log=$PWD/$dir/memcheck.log
status=0
# One rendering thread: valgrind runs one thread at a time, so the renderer's workers only cost.
LP_NUM_THREADS=0 xvfb-run -a -s "-screen 0 1280x1024x24" \
  valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --track-origins=yes --num-callers=40 --log-file="$log" \
  "$dir/app/tolvane-sim" --track --frames "$frames" >"$dir/memcheck.stdout" \
  2>"$dir/memcheck.stderr" || status=$?

# Sorts each error and definite leak by the first frame of its stack that decides: one of ours
# (namespace tolvane, or the two entry files), or one inside a system library (a shared object
# or an unknown frame). Valgrind's own replacement functions and C library sources are skipped.
read -r ours theirs < <(awk '
  { sub(/^==[0-9]+== ?/, "") }
  /^(Invalid |Conditional jump|Use of uninitialised|Syscall param|Mismatched free|Source and destination overlap|Argument .* of function)/ \
    || /definitely lost in loss record/ { inrec = 1; decided = 0; next }
  inrec && /^ *(at|by) 0x/ && !decided {
    if ($0 ~ /vgpreload|vg_replace/) next
    if ($0 ~ /tolvane::|\((sim_main|main)\.cpp:[0-9]+\)/) { decided = 1; nmine++; next }
    if ($0 ~ /\(in \/|: \?\?\?/) { decided = 1; nsys++; next }
    next
  }
  inrec && !/^ *(at|by) 0x/ { if (!decided) nsys++; inrec = 0; decided = 1 }
  END { printf "%d %d\n", nmine + 0, nsys + 0 }
' "$log")

echo "== memcheck: tolvane-sim --track --frames $frames =="
grep -E 'frames' "$dir/memcheck.stderr" || true
grep -E 'ERROR SUMMARY|definitely lost:|indirectly lost:|possibly lost:|still reachable:|in use at exit' \
  "$log" | sed 's/^==[0-9]*== *//'
echo "memcheck: $ours report(s) from our code, $theirs inside system libraries; exit status $status"
echo "memcheck: full report in $log"
if [ "$status" -ne 0 ] || [ "$ours" -ne 0 ]; then
  echo "memcheck: FAILED" >&2
  exit 1
fi
echo "memcheck: clean"
