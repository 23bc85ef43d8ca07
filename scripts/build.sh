#!/usr/bin/env bash
# Configures and builds Tolvane: scripts/build.sh BUILD-DIR BUILD-TYPE [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1 type=$2
shift 2
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)" -- --no-print-directory -s
