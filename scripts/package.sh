#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the Debian package: a Release build of what the package holds (no tests, no tools),
# which gets Debian's hardening flags from the build itself, then CPack. The package,
# tolvane_VERSION_ARCH.deb, lands in BUILD-DIR.
#   scripts/package.sh BUILD-DIR [cmake options...]
# It is built with g++, Debian's compiler, whatever CXX says (a -DCMAKE_CXX_COMPILER option
# still chooses another): with glibc 2.36, clang checks none of the libc calls the viewers
# make (the printf family's checks need GCC's __va_arg_pack), so its package would lack them.
set -euo pipefail
dir=$(realpath -m "$1")
shift
bash "$(dirname "$0")/build.sh" "$dir" Release -DCMAKE_CXX_COMPILER=g++ -DTOLVANE_TESTS=OFF \
  -DTOLVANE_TOOLS=OFF "$@"
cd "$dir"
rm -f "$dir"/*.deb
cpack -G DEB >/dev/null
ls "$dir"/*.deb
