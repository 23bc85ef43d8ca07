#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Configures and builds Tolvane; with --target only the named targets and what they need.
# Uses ccache when it is installed.
# Usage: scripts/build.sh BUILD-DIR BUILD-TYPE [cmake options...] [--target TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1 type=$2
shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != "--target" ]; do
  options+=("$1")
  shift
done
targets=("$@") # empty, or --target and the names
# An empty launcher clears one left in the cache by an earlier run that had ccache.
launcher=$(command -v ccache || true)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
  "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" "${targets[@]}" -- --no-print-directory -s
