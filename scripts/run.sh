#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what is missing for the viewer, builds the viewer and the capture tool (Release) and
# starts the viewer. Without a reachable X display it runs the viewer on a virtual display,
# saves a screenshot of its window and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
bash scripts/build.sh build/release Release -DTOLVANE_TESTS=OFF --target tolvane xshot
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  exec build/release/app/tolvane "$@"
fi
shot="$PWD/build/tolvane-screenshot.png"
echo "No X display reachable: running Tolvane on a virtual display to take a screenshot."
bash scripts/screenshot.sh build/release "$shot"
echo "The viewer ran; a screenshot of its window is in $shot"
