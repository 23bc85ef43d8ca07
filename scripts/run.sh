#!/usr/bin/env bash
# Installs what is missing, builds the viewer (Release) and starts it. Without a reachable X
# display it runs the viewer on a virtual display for a few seconds and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release Release
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  exec build/release/app/tolvane "$@"
fi
shot="$PWD/build/tolvane-screenshot.png"
echo "No X display reachable: running Tolvane on a virtual display for a few seconds."
bash scripts/screenshot.sh build/release "$shot"
echo "The viewer ran; a screenshot of its window is in $shot"
