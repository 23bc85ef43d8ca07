#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the built studio on a virtual X display of its own, sends it the given keys, waits until
# it has printed REPORTS solver reports, saves its window as a PNG once it has drawn a frame after
# that, and ends it with Ctrl+Q:
#   scripts/studio-screenshot.sh BUILD-DIR OUT.png REPORTS [xdotool keys to send first...]
set -euo pipefail
build=$1 out=$2 reports=$3
shift 3
. "$(dirname "$0")/xdisplay.sh" 1600x1000
console=$(mktemp)
trap 'rm -f "$console"; xdisplay_stop' EXIT

"$build/studio/tolvane-studio" >"$console" &
pid=$!
win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tolvane Studio$' 2>/dev/null | head -n 1) || true
if [ -z "$win" ]; then
  echo "studio-screenshot: the studio window did not appear" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
# Keyboard focus follows the pointer on a bare X server; the pointer rests over the 3-D view.
xdotool mousemove --window "$win" 1100 480
for k in "$@"; do xdotool key "$k"; done

# Waits until the console holds `want` lines starting with `text`.
wait_lines() {
  local text=$1 want=$2 deadline=$((SECONDS + 120))
  while [ "$(grep -c "^$text" "$console" || true)" -lt "$want" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "studio-screenshot: the studio did not print what it was asked for" >&2
      kill "$pid" 2>/dev/null || true
      exit 1
    fi
    sleep 0.05
  done
}
wait_lines "CCD Algorithm" "$reports"
# Each "#" prints an angle line; the second is handled only after a frame that followed the
# first, so the capture shows everything before it.
angles=$(grep -c '^Angles: ' "$console" || true)
xdotool key numbersign
wait_lines "Angles: " $((angles + 1))
xdotool key numbersign
wait_lines "Angles: " $((angles + 2))
"$build/tools/xshot" "$win" "$out"
xdotool key ctrl+q
wait "$pid"
