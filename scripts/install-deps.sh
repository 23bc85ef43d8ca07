#!/usr/bin/env bash
# Installs the Debian packages Tolvane needs that are missing; does nothing when all are present.
# Usage: scripts/install-deps.sh [extra-group...]   groups: bench, fuzz, valgrind
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libgl1-mesa-dri libglx-mesa0
  libgtest-dev libx11-dev zlib1g-dev libsdl2-dev clang-format
  xvfb xauth xdotool openbox
)
for group in "$@"; do
  case "$group" in
    bench) packages+=(libbenchmark-dev liborocos-kdl-dev libeigen3-dev valgrind) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;; # libclang-rt-14-dev has the libFuzzer runtime
    valgrind) packages+=(valgrind) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
