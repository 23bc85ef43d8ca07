#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the fuzz targets with clang++ (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each one for SECONDS (default 30) from its seed corpus in tests/fuzz/corpus/. Prints
# the inputs each one tried. When one finds a crash or a broken invariant it stops, the input is
# kept under build/fuzz/run/NAME/crashes/ and the script fails. The corpus that the runs grow
# stays in build/fuzz/run/NAME/corpus/, so later runs go on from it.
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/install-deps.sh fuzz

dir=build/fuzz
bash scripts/build.sh "$dir" RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTOLVANE_FUZZ=ON \
  -DTOLVANE_SANITIZE=ON -DTOLVANE_TESTS=OFF -DTOLVANE_WERROR=ON
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=0
fuzz() { # TARGET CORPUS [libFuzzer options...]
  local target=$1 corpus=$2
  shift 2
  local work=$PWD/$dir/run/$corpus
  mkdir -p "$work/corpus" "$work/crashes"
  local log=$work/last-run.log
  local status=0
  "$PWD/$dir/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" "$@" "$work/corpus" "$PWD/tests/fuzz/corpus/$corpus" \
    >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, no crash"
  else
    echo "fuzz: $target FAILED (exit $status) after ${runs:-?} inputs; log $log" >&2
    grep -E 'fuzz:|ERROR|SUMMARY|Test unit written' "$log" >&2 || tail -n 30 "$log" >&2
    failed=1
  fi
}

# Long enough for a number item beyond the reader's 4,096-character limit with numbers around it;
# the reference parse bisects each item's length, so such inputs still run in a few milliseconds.
fuzz joint_angle_file_fuzz angle_file -max_len=8192
fuzz solver_fuzz solver
# Long enough for a recording line beyond the reader's 4,096-character limit after a good one.
fuzz recording_fuzz recording -max_len=9000
exit "$failed"
