#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite on a
# virtual X display that it starts itself. Ends with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/test Debug -DTOLVANE_WERROR=ON
xvfb-run -a -s "-screen 0 2400x1200x24" \
  ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@"
