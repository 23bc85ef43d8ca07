#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing for the viewer and the studio, builds the viewer (or, with "studio"
# first, the studio) and the capture tool (Release) and starts it, passing on the other
# arguments. Without a reachable X display it runs the program on a virtual display, saves a
# screenshot of its window and says where.
#   scripts/run.sh [ARGS...]          the viewer tolvane
#   scripts/run.sh studio [ARGS...]   the studio tolvane-studio
set -euo pipefail
cd "$(dirname "$0")/.."
program=tolvane
if [ "${1:-}" = studio ]; then
  program=tolvane-studio
  shift
fi
bash scripts/install-deps.sh run
bash scripts/build.sh build/release Release -DTOLVANE_TESTS=OFF --target "$program" xshot
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  if [ "$program" = tolvane-studio ]; then
    exec build/release/studio/tolvane-studio "$@"
  fi
  exec build/release/app/tolvane "$@"
fi
if [ "$program" = tolvane-studio ]; then
  shot="$PWD/build/tolvane-studio-screenshot.png"
  echo "No X display reachable: running Tolvane Studio on a virtual display to take a screenshot."
  bash scripts/studio-screenshot.sh build/release "$shot" 0
  echo "The studio ran; a screenshot of its window is in $shot"
  exit 0
fi
shot="$PWD/build/tolvane-screenshot.png"
echo "No X display reachable: running Tolvane on a virtual display to take a screenshot."
bash scripts/screenshot.sh build/release "$shot"
echo "The viewer ran; a screenshot of its window is in $shot"
