#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Pictures of the studio's insight panel for the README, made from the built studio on a virtual
# X display of its own with real key and mouse events:
#   scripts/insight-screenshots.sh BUILD-DIR OUT-DIR
# OUT-DIR/studio-solver.png: arm 1 solved toward (10, -60, 90), pass 3 of its 20 shown with the
# ghosts of the passes before it, the wrist centre's path and the pass's aims; OUT-DIR/studio-
# reach.png: arm 1's default slice (vertical through the target, facing the Home view), seen in
# the Iso view.
set -euo pipefail
build=$(cd "$1" && pwd) out=$(mkdir -p "$2" && cd "$2" && pwd)
. "$(cd "$(dirname "$0")" && pwd)/window-shot.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' 'tolvane-studio pose 1' 'arm1 angles 0 0 0 0 0 0 0' 'arm1 target 10 -60 90' \
  'arm2 angles 0 0 0 0 0 0 0' 'arm2 target 42 0 50' 'hand 0 0 0' >"$work/tolvane-pose.txt"

# A frame drawn after everything sent so far: "#" prints an angle line once it is handled (or,
# while the panels have the keyboard, the line saying the key was not taken), and a second one
# only after the frame that followed the first.
settle() {
  local n
  n=$(grep -c "^$shot_answer" "$console" || true)
  xdotool key numbersign
  shot_wait_lines "$shot_answer" $((n + 1)) 60 "the studio did not answer"
  xdotool key numbersign
  shot_wait_lines "$shot_answer" $((n + 2)) 60 "the studio did not answer"
}
# Clicks at (x, y) of the window once a frame has shown the pointer there, then gives the
# keyboard back to the 3-D view with a right click (a pan that does not move) where the pointer
# rested at the start, so that the probe's "#" is answered by an angle line.
click() {
  xdotool mousemove --window "$win" "$1" "$2"
  settle
  xdotool click 1
  xdotool mousemove --window "$win" 900 300 click 3
  settle
}
start() {
  cd "$work"
  shot_start insight-screenshots studio 1800x1000 "$build/studio/tolvane-studio" \
    "Tolvane Studio" 900 300
}
# Saves the window once the pointer rests over the view, away from the arms, and quits.
finish() {
  xdotool mousemove --window "$win" 900 300 click 3
  xdotool mousemove --window "$win" 1250 590
  shot_capture "$build/tools/xshot" "$1" 60 "the studio did not answer" ctrl+q
}

(
  start
  xdotool key ctrl+o i
  shot_wait_lines "Pose loaded" 1 60 "the pose was not loaded"
  click 1311 60  # the Solver tab
  click 1311 105 # its Solve
  shot_wait_lines "CCD Algorithm" 1 60 "the solve did not end"
  xdotool mousemove --window "$win" 1414 360
  settle
  xdotool keydown ctrl click 1 keyup ctrl # the pass slider: type a pass
  sleep 0.5                               # a frame opens the slider's field
  xdotool key ctrl+a type 3
  xdotool key Return
  finish "$out/studio-solver.png"
)
(
  start
  xdotool key i
  click 1364 60 # the Reach tab
  click 1297 82 # "Show where the arm reaches"
  shot_wait_lines "Reach slice of arm 1" 1 60 "the slice was not computed"
  finish "$out/studio-reach.png"
)
