#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the built viewer on a virtual X display of its own, sends it the given keys, saves its
# window as a PNG once it has drawn a frame after them, and ends it with Escape:
#   scripts/screenshot.sh BUILD-DIR OUT.png [xdotool keys to send first...]
set -euo pipefail
build=$1 out=$2
shift 2
. "$(dirname "$0")/window-shot.sh"
shot_start screenshot viewer 1280x1024 "$build/app/tolvane" Tolvane 10 10
for k in "$@"; do xdotool key "$k"; done
shot_capture "$build/tools/xshot" "$out" 60 "the viewer did not handle its keys" Escape
