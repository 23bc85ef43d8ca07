#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the desktop icons from the programs' own pictures: captures the built viewer's window with
# scripts/screenshot.sh after "@" has solved both arms, cuts out a square around arm 2 and scales
# it to each size of the hicolor theme with netpbm (install-deps.sh icons); then the same for the
# studio (scripts/studio-screenshot.sh, "@" and the Iso view, a square around arm 1 with its
# labels). Run by hand after a build of both; the results are checked in under
# docs/desktop/icons/.
#   scripts/make-icons.sh BUILD-DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
icons=$(cd "$here/.." && pwd)/docs/desktop/icons
shot=$(mktemp --suffix=.png)
picture=$(mktemp --suffix=.ppm)
trap 'rm -f "$shot" "$picture"' EXIT

bash "$here/screenshot.sh" "$build" "$shot" at
# The square below frames arm 2 in the default 800 x 600 window and view.
pngtopnm "$shot" >"$picture"
size=$(pamfile "$picture")
case "$size" in
  *" 800 by 600 "*) ;;
  *) echo "make-icons: expected an 800 x 600 capture, got: $size" >&2; exit 1 ;;
esac
for n in 48 64 128 256; do
  mkdir -p "$icons/${n}x$n"
  pamcut -left 421 -top 218 -width 208 -height 208 "$picture" |
    pamscale -width "$n" -height "$n" | pnmtopng -compression 9 >"$icons/${n}x$n/tolvane.png"
done
bash "$here/studio-screenshot.sh" "$build" "$shot" 2 at i
pngtopnm "$shot" >"$picture"
size=$(pamfile "$picture")
case "$size" in
  *" 1680 by 800 "*) ;;
  *) echo "make-icons: expected a 1680 x 800 capture of the studio, got: $size" >&2; exit 1 ;;
esac
for n in 48 64 128 256; do
  pamcut -left 640 -top 270 -width 240 -height 240 "$picture" |
    pamscale -width "$n" -height "$n" | pnmtopng -compression 9 >"$icons/${n}x$n/tolvane-studio.png"
done
echo "make-icons: wrote $icons/{48x48,64x64,128x128,256x256}/tolvane{,-studio}.png"
