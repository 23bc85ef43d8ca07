#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Fails unless the manual page formats without a single message from groff (warnings on, in
# UTF-8 and in ASCII) and passes mandoc's lint at its strictest level without one either.
# Usage: man_page_check.sh GROFF MANDOC PAGE
groff=$1 mandoc=$2 page=$3

check() {
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    printf '%s\n' "$out"
    echo "man_page_check: '$*' exited with $status and the messages above" >&2
    exit 1
  fi
}

for dev in utf8 ascii; do
  check "$groff" -man -ww -z -T"$dev" "$page"
done
check "$mandoc" -Tlint -Wstyle "$page"
