#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the built viewer on a virtual X display of its own, sends it the given keys, saves its
# window as a PNG once it has drawn a frame after them, and ends it with Escape:
#   scripts/screenshot.sh BUILD-DIR OUT.png [xdotool keys to send first...]
set -euo pipefail
build=$1 out=$2
shift 2
. "$(dirname "$0")/xdisplay.sh" 1280x1024
console=$(mktemp)
trap 'rm -f "$console"; xdisplay_stop' EXIT

# The viewer's console is line-buffered, so each line can be waited for as it is printed.
"$build/app/tolvane" >"$console" &
pid=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tolvane$' 2>/dev/null | head -n 1) || true
if [ -z "$win" ]; then
  echo "screenshot: the viewer window did not appear" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
# Keyboard focus follows the pointer on a bare X server.
xdotool mousemove --window "$win" 10 10
for k in "$@"; do xdotool key "$k"; done

# The viewer handles its pending events, then draws a frame, then looks for events again. Each
# "#" prints an angle line; a second "#", sent once the first one's line is seen, is handled
# only after the frame that followed every key above.
angle_lines() { grep -c '^Angles: ' "$console" || true; }
for want in $(($(angle_lines) + 1)) $(($(angle_lines) + 2)); do
  xdotool key numbersign
  deadline=$((SECONDS + 60))
  while [ "$(angle_lines)" -lt "$want" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "screenshot: the viewer did not handle its keys" >&2
      kill "$pid" 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done
done
"$build/tools/xshot" "$win" "$out"
xdotool key Escape
wait "$pid"
