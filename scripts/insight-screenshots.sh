#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Pictures of the studio's insight panel for the README, made from the built studio on a virtual
# X display of its own with real key and mouse events:
#   scripts/insight-screenshots.sh BUILD-DIR OUT-DIR
# OUT-DIR/studio-solver.png: arm 1 solved toward (10, -60, 90), pass 3 of its 20 shown with the
# ghosts of the passes before it, the wrist centre's path and the pass's aims; OUT-DIR/studio-
# reach.png: arm 1's horizontal slice at the target's height, seen in the Iso view.
set -euo pipefail
build=$(cd "$1" && pwd) out=$(mkdir -p "$2" && cd "$2" && pwd)
. "$(dirname "$0")/xdisplay.sh" 1800x1000
work=$(mktemp -d)
trap 'rm -rf "$work"; xdisplay_stop' EXIT
cd "$work"
printf '%s\n' 'tolvane-studio pose 1' 'arm1 angles 0 0 0 0 0 0 0' 'arm1 target 10 -60 90' \
  'arm2 angles 0 0 0 0 0 0 0' 'arm2 target 42 0 50' 'hand 0 0 0' >tolvane-pose.txt

# Waits until the console holds `want` lines starting with `text`.
wait_lines() {
  local text=$1 want=$2 deadline=$((SECONDS + 120))
  while [ "$(grep -c "^$text" console.txt || true)" -lt "$want" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "insight-screenshots: the studio did not print \"$text\"" >&2
      exit 1
    fi
    sleep 0.05
  done
}
# A frame drawn after everything sent so far: "#" prints an angle line once it is handled.
settle() {
  local n
  n=$(grep -c '^Angles: ' console.txt || true)
  xdotool key numbersign
  wait_lines "Angles: " $((n + 1))
  xdotool key numbersign
  wait_lines "Angles: " $((n + 2))
}
# Clicks at (x, y) of the window once a frame has shown the pointer there.
click() {
  xdotool mousemove --window "$win" "$1" "$2"
  settle
  xdotool click 1
  settle
}
shot() {
  xdotool mousemove --window "$win" 1250 590 # over the view, away from the arms
  settle
  "$build/tools/xshot" "$win" "$1"
}
start() {
  "$build/studio/tolvane-studio" >console.txt &
  pid=$!
  win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tolvane Studio$' 2>/dev/null | head -n 1)
  xdotool mousemove --window "$win" 900 300
}
quit() {
  xdotool key ctrl+q
  wait "$pid"
}

start
xdotool key ctrl+o i
wait_lines "Pose loaded" 1
click 1311 60  # the Solver tab
click 1311 105 # its Solve
wait_lines "CCD Algorithm" 1
xdotool mousemove --window "$win" 1414 360
settle
xdotool keydown ctrl click 1 keyup ctrl # the pass slider: type a pass
sleep 0.5 # a frame to open the slider's field: keys before it would reach the view
xdotool key ctrl+a type 3
xdotool key Return
shot "$out/studio-solver.png"
quit

start
xdotool key i
click 1364 60 # the Reach tab
click 1297 82 # "Show where the arm reaches"
wait_lines "Reach slice of arm 1" 1
shot "$out/studio-reach.png"
quit
