#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sourced by the screenshot scripts: runs a program on a virtual X display of its own, waits for
# lines on its console, saves its window as a PNG once it has drawn a frame after every key sent
# to it, and ends it. The program's console is line-buffered, so each line can be waited for as
# it is printed.

# shot_start NAME PROGRAM SIZE PROGRAM-PATH TITLE X Y: starts the program (called PROGRAM in
# messages, which start with NAME) on a virtual display of SIZE, its console in $console, waits
# for its window titled TITLE ($win) and rests the pointer at X,Y in it; keyboard focus follows
# the pointer on a bare X server.
shot_start() {
  shot_name=$1
  . "$(dirname "${BASH_SOURCE[0]}")/xdisplay.sh" "$3"
  console=$(mktemp)
  trap 'rm -f "$console"; xdisplay_stop' EXIT
  "$4" >"$console" &
  pid=$!
  win=$(timeout 60 xdotool search --sync --onlyvisible --name "^$5\$" 2>/dev/null | head -n 1) || true
  if [ -z "$win" ]; then
    shot_fail "the $2 window did not appear"
  fi
  xdotool mousemove --window "$win" "$6" "$7"
}

# Says MESSAGE, ends the program and the script.
shot_fail() {
  echo "$shot_name: $1" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

# shot_wait_lines TEXT WANT SECONDS MESSAGE: waits until the console holds WANT lines starting
# with TEXT; fails with MESSAGE when SECONDS pass first or the program ends.
shot_wait_lines() {
  local deadline=$((SECONDS + $3))
  while [ "$(grep -c "^$1" "$console" || true)" -lt "$2" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      shot_fail "$4"
    fi
    sleep 0.05
  done
}

# shot_capture XSHOT OUT SECONDS MESSAGE QUIT-KEY: saves the window as OUT with the capture tool
# XSHOT and ends the program with QUIT-KEY; waits up to SECONDS for each angle line, as above. The program handles its pending events, then draws a frame, then looks for events
# again. Each "#" prints an angle line; a second "#", sent once the first one's line is seen, is
# handled only after the frame that followed every key before it. The studio answers a "#" the
# panels keep from the 3-D view with a line saying so, which counts the same.
shot_answer='\(Angles: \|Key # not taken\)'
shot_capture() {
  local angles
  angles=$(grep -c "^$shot_answer" "$console" || true)
  xdotool key numbersign
  shot_wait_lines "$shot_answer" $((angles + 1)) "$3" "$4"
  xdotool key numbersign
  shot_wait_lines "$shot_answer" $((angles + 2)) "$3" "$4"
  "$1" "$win" "$2"
  xdotool key "$5"
  wait "$pid"
}
