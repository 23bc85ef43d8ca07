#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the built studio on a virtual X display of its own, sends it the given keys, waits until
# it has printed REPORTS solver reports, saves its window as a PNG once it has drawn a frame after
# that, and ends it with Ctrl+Q:
#   scripts/studio-screenshot.sh BUILD-DIR OUT.png REPORTS [xdotool keys to send first...]
set -euo pipefail
build=$1 out=$2 reports=$3
shift 3
. "$(dirname "$0")/window-shot.sh"
# The pointer rests over the 3-D view.
shot_start studio-screenshot studio 1800x1000 "$build/studio/tolvane-studio" "Tolvane Studio" 1100 480
for k in "$@"; do xdotool key "$k"; done
stuck="the studio did not print what it was asked for"
shot_wait_lines "CCD Algorithm" "$reports" 120 "$stuck"
shot_capture "$build/tools/xshot" "$out" 120 "$stuck" ctrl+q
