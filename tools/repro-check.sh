#!/usr/bin/env bash
# Shows that one commit builds to the same bytes: clones it twice into two
# fresh folders (different paths and name lengths, one under /tmp and one in
# the build folder of this source tree), builds pkgsetup.exe and
# unqnw.exe in each, one after the other (so at different times), with a
# different time zone, locale, umask and home folder, the second one as
# another user where this runs as root, and compares the two programs byte
# for byte. Prints each program's SHA-256; exits 1, naming the first
# differing bytes, when they differ.
#
#   tools/repro-check.sh [REV]    REV: a commit of this repository (HEAD)
#
# Only committed changes count: each build is a clean clone of REV.
# ZORV_REPRO_KEEP=1 keeps the two folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
commit=$(git -C "$root" rev-parse --verify "$rev^{commit}")
programs=(pkgsetup.exe unqnw.exe)

work=$(mktemp -d /tmp/zorv-repro.XXXXXX)
mkdir -p "$root/build"
other_work=$(mktemp -d "$root/build/repro-check.XXXXXX")
chmod 755 "$work" "$other_work"
cleanup() { [ "${ZORV_REPRO_KEEP:-}" = 1 ] || rm -rf "$work" "$other_work"; }
trap cleanup EXIT

# The second build's user: another one when this runs as root.
other=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

build() { # $1: folder, $2...: how to run the build's commands
  local dir=$1
  shift
  git clone -q --no-checkout "$root" "$dir/src"
  git -C "$dir/src" checkout -q "$commit"
  mkdir -p "$dir/home"
  if [ $# -gt 0 ]; then chown -R 65534:65534 "$dir"; fi
  (cd "$dir" && "$@" env HOME="$dir/home" sh -c '
      cmake -S src -B build -DCMAKE_TOOLCHAIN_FILE=$PWD/src/cmake/mingw32.cmake >build.log 2>&1 &&
      cmake --build build -j"$(nproc)" --target pkgsetup unqnw >>build.log 2>&1' ) || {
    echo "the build in $dir failed; the end of its log:" >&2
    tail -n 20 "$dir/build.log" >&2
    exit 2
  }
}

echo "Building $commit twice"
(umask 022; TZ=UTC LC_ALL=C build "$work/a")
sleep 1
(umask 077; TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$other_work/second-build-b" "${other[@]}")

status=0
for p in "${programs[@]}"; do
  a=$work/a/build/bin/$p
  b=$other_work/second-build-b/build/bin/$p
  ha=$(sha256sum <"$a" | cut -d' ' -f1)
  hb=$(sha256sum <"$b" | cut -d' ' -f1)
  if [ "$ha" = "$hb" ]; then
    echo "same       $ha  $p"
  else
    echo "DIFFERENT  $ha / $hb  $p"
    cmp "$a" "$b" | head -n 1 || true
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "Reproducible: both builds gave the same bytes." || echo "Not reproducible." >&2
exit "$status"
