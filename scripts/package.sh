#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the Debian package with dpkg-buildpackage (debian/), after installing what debian/control
# asks for to build it. The tree is built in a copy of its own, OUT-DIR/tolvane-VERSION, so the
# working tree stays clean; the package, tolvane_VERSION_ARCH.deb, and the .changes and
# .buildinfo land in OUT-DIR. With --source the source package (.dsc and .tar.xz) is built too
# and the .changes lists both.
#   scripts/package.sh OUT-DIR [--source]
# It is built with Debian's compiler, g++, whatever CC and CXX say: with glibc 2.36, clang checks
# none of the libc calls the viewers make (the printf family's checks need GCC's __va_arg_pack),
# so its package would lack part of the hardening.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
what=-b
[ "${2:-}" = --source ] && what=
bash "$top/scripts/install-deps.sh" package

version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
tree=$out/tolvane-$version
rm -rf "$tree" "$out"/tolvane_"$version"*
mkdir -p "$tree"
# The files of the tree as it stands (committed or not, ignored ones left out); every one
# readable by all, whatever the umask was when it was made.
if git -C "$top" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
    tar --null -T - -cf -) | tar -xf - -C "$tree"
else
  (cd "$top" && tar --exclude=./build -cf - .) | (cd "$tree" && tar -xf -)
fi
chmod -R u+rwX,go+rX,go-w "$tree"
cd "$tree"
env -u CC -u CXX dpkg-buildpackage -us -uc $what >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  exit 1
}
ls "$out"/tolvane_"$version"_*.deb
