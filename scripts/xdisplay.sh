#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts: starts one virtual X server (Xvfb) for the rest of the script, exports
# DISPLAY and stops the server when the script exits. -noreset keeps the server up when its last
# client leaves, so a test that connects just as another one disconnects never finds it
# restarting. Usage: . scripts/xdisplay.sh [WIDTHxHEIGHT]
xdisplay_geometry=${1:-2800x1200}
xdisplay_dir=$(mktemp -d)
mkfifo "$xdisplay_dir/fd"
Xvfb -displayfd 3 -screen 0 "${xdisplay_geometry}x24" -noreset -nolisten tcp \
  3>"$xdisplay_dir/fd" >"$xdisplay_dir/log" 2>&1 &
xdisplay_pid=$!
xdisplay_number=""
read -r -t 30 xdisplay_number <"$xdisplay_dir/fd" || true
if [ -z "$xdisplay_number" ]; then
  echo "xdisplay: the virtual X server did not start:" >&2
  cat "$xdisplay_dir/log" >&2
  kill "$xdisplay_pid" 2>/dev/null || true
  rm -rf "$xdisplay_dir"
  exit 1
fi
export DISPLAY=":$xdisplay_number"
xdisplay_stop() {
  kill "$xdisplay_pid" 2>/dev/null || true
  wait "$xdisplay_pid" 2>/dev/null || true
  rm -rf "$xdisplay_dir"
}
trap xdisplay_stop EXIT
