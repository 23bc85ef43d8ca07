#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages Tolvane needs that are missing; does nothing when all are present.
# Before installing it says which packages it will install and why; when apt fails, apt's output
# is shown.
# Usage: scripts/install-deps.sh [group...]
#   run       build the viewer and the capture tool, run them on a virtual display (always)
#   test      the test suite and the package (the default when no group is given)
#   package   what debian/control names to build the package (apt-get build-dep), for
#             scripts/package.sh
#   bench, fuzz, valgrind   the benchmark, fuzz and memcheck runs
#   icons     scripts/make-icons.sh, which makes the desktop icons (run by hand)
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)

# One array per group, one package a line. The viewer's group is always installed.
run_why="to build the viewer (and tolvane-sim, with SDL2, and tolvane-studio, with Dear ImGui), the capture tool and tolvane-reach (stb for its PNG pictures) and run them on a virtual display"
run=(
  g++
  cmake
  make
  pkg-config
  freeglut3-dev
  libglu1-mesa-dev
  libgl1-mesa-dev
  libgl1-mesa-dri
  libglx-mesa0
  libx11-dev
  libsdl2-dev
  libstb-dev
  xvfb
  xauth
  xdotool
  libimgui-dev
)
test_why="for the test suite: GoogleTest, the format check, the manual page checks (groff and mandoc), the Debian package (debhelper) with its checks (lintian, the desktop entry and AppStream validators, autopkgtest), a window manager (openbox), clang with lld (the pinned solver table is also built with clang, optimised at link time), and spacenavd with libspnav (the 3-D mouse tests run the real daemon, isolated)"
test=(
  libgtest-dev
  clang-format
  groff
  mandoc
  dpkg-dev
  debhelper
  lintian
  autopkgtest
  x11-utils
  desktop-file-utils
  appstream
  openbox
  clang
  lld
  spacenavd
  libspnav-dev
)
bench_why="for the benchmarks: Google Benchmark, Orocos KDL with Eigen, callgrind"
bench=(
  libbenchmark-dev
  liborocos-kdl-dev
  libeigen3-dev
  valgrind
)
fuzz_why="for the fuzz targets: clang and its libFuzzer runtime"
fuzz=(
  clang
  libclang-rt-14-dev
)
package_why="to build the Debian package: dpkg-buildpackage, then what debian/control asks for"
package=(
  dpkg-dev
)
icons_why="to cut and scale the desktop icons from a capture of the viewer: netpbm"
icons=(
  netpbm
)
valgrind_why="for the memcheck run"
valgrind=(
  valgrind
)

groups=(run)
[ $# -eq 0 ] && set -- test
for group in "$@"; do
  case "$group" in
    run | test | package | bench | fuzz | valgrind | icons) groups+=("$group") ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

# The missing packages of each group, with the reason, printed before anything is installed.
missing=()
plan=()
for group in "${groups[@]}"; do
  declare -n members=$group
  why_var=${group}_why
  group_missing=()
  for p in "${members[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    if [ "$status" != "installed" ] && [[ " ${missing[*]} " != *" $p "* ]]; then
      group_missing+=("$p")
      missing+=("$p")
    fi
  done
  unset -n members
  [ ${#group_missing[@]} -gt 0 ] && plan+=("  ${!why_var}: ${group_missing[*]}")
done
# The package's build dependencies, when some are not met, are left to apt-get build-dep.
build_dep=false
if [[ " ${groups[*]} " == *" package "* ]] && ! (command -v dpkg-checkbuilddeps >/dev/null &&
  dpkg-checkbuilddeps "$tree/debian/control" 2>/dev/null); then
  build_dep=true
  plan+=("  the build dependencies in debian/control (apt-get build-dep)")
fi
[ ${#missing[@]} -eq 0 ] && [ $build_dep = false ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing and neither root nor sudo is available:" >&2
  printf '%s\n' "${plan[@]}" >&2
  exit 1
fi
echo "install-deps: installing Debian packages with apt-get:"
printf '%s\n' "${plan[@]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { "${as_root[@]}" apt-get update -qq &&
  if [ ${#missing[@]} -gt 0 ]; then
    "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi &&
  if [ $build_dep = true ]; then
    "${as_root[@]}" apt-get build-dep -y -qq --no-install-recommends "$tree"
  fi; } >"$log" 2>&1; then
  echo "install-deps: apt-get failed; its output:" >&2
  cat "$log" >&2
  exit 1
fi
