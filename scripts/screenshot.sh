#!/usr/bin/env bash
# Runs the built viewer on a virtual X display, lets it draw, saves its window as a PNG and
# ends it with Escape: scripts/screenshot.sh BUILD-DIR OUT.png [xdotool keys to send first...]
set -euo pipefail
build=$1 out=$2
shift 2
keys=("$@")
export TOLVANE_BUILD="$build" TOLVANE_SHOT="$out"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  "$TOLVANE_BUILD/app/tolvane" >/dev/null &
  pid=$!
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name "^Tolvane$" 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "screenshot: the viewer window did not appear" >&2; kill $pid; exit 1; }
  xdotool mousemove --window "$win" 10 10
  for k in "$@"; do xdotool key "$k"; sleep 0.2; done
  sleep 3
  "$TOLVANE_BUILD/tests/xshot" "$win" "$TOLVANE_SHOT"
  xdotool key Escape
  wait $pid
' screenshot "${keys[@]}"
