#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing, builds with warnings as errors and runs the whole test suite on one
# virtual X display that it starts itself and keeps for the whole run: first the pinned solver
# table built with clang, then a short run of each fuzz target, then the suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the normal build (GCC). Ends with CTest's
# summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
run_suite() { # BUILD-DIR [ctest options...]
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

# The suite builds with GCC; the solver's results must not change with the compiler either, so the
# kinematics and the pinned table are also built with clang, as a Release build optimised at link
# time (with lld), and replayed.
echo "== Pinned solver table with clang (Release) =="
bash scripts/build.sh build/clang Release -DCMAKE_CXX_COMPILER=clang++ -DTOLVANE_WERROR=ON \
  --target solver_golden_test
build/clang/tests/solver_golden_test --gtest_brief=1

echo "== Fuzzing (30 s for each target) =="
bash scripts/fuzz.sh 30

# One virtual X server serves every suite below, from the first test to the last.
. scripts/xdisplay.sh 2800x1200

echo "== Sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) =="
bash scripts/build.sh build/asan Debug -DTOLVANE_WERROR=ON -DTOLVANE_SANITIZE=ON
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# Leak checking covers the pure-code tests; in processes with a GL context the driver is
# unloaded before the leak check runs, so its allocations could not even be attributed. The
# build checks compile projects of their own, without the sanitizers: the normal run has them.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 run_suite build/asan -L unit "$@"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 run_suite build/asan -LE 'unit|style|build' "$@"

echo "== Normal build =="
bash scripts/build.sh build/test Debug -DTOLVANE_WERROR=ON
run_suite build/test "$@"
