#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that the package is reproducible and that its folders do not follow the builder's
# umask: builds it with scripts/package.sh in OUT-DIR/again under umask 0027, at a later time
# and in another folder than the first build, and compares the two .deb files byte for byte
# (diffoscope shows a difference when it is installed, dpkg-deb's listings otherwise). Every
# folder in the package must be 0755 and every file 0644 or 0755.
# The first build is the package FIRST (a .deb, or a folder holding one made by package.sh)
# when it is given, otherwise one made in OUT-DIR/first under umask 0022.
#   scripts/reproducible.sh OUT-DIR [FIRST]
set -euo pipefail
here=$(dirname "$0")
out=$(realpath -m "$1")
rm -rf "$out"
mkdir -p "$out"
if [ $# -ge 2 ]; then
  first=$(realpath "$2")
  [ -d "$first" ] && first=$(ls "$first"/tolvane_*.deb)
else
  first=$( (umask 0022 && bash "$here/package.sh" "$out/first") | tail -n 1)
fi
again=$( (umask 0027 && bash "$here/package.sh" "$out/again/in/another/folder") | tail -n 1)

status=0
modes=$(dpkg-deb -c "$again" | awk '
  $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "folder " $1 " " $6 }
  $1 ~ /^-/ && $1 != "-rw-r--r--" && $1 != "-rwxr-xr-x" { print "file " $1 " " $6 }')
if [ -n "$modes" ]; then
  echo "reproducible: modes that follow the umask 0027 of the build:" >&2
  echo "$modes" >&2
  status=1
fi
if cmp -s "$first" "$again"; then
  echo "reproducible: $(basename "$again") is the same, byte for byte ($(sha256sum <"$again" | cut -c1-16))"
else
  echo "reproducible: $first and $again differ:" >&2
  if command -v diffoscope >/dev/null; then
    diffoscope "$first" "$again" >&2 || true
  else
    diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$again") >&2 || true
    cmp "$first" "$again" >&2 || true
  fi
  status=1
fi
exit $status
