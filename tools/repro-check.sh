#!/usr/bin/env bash
# Shows that one commit builds to the same bytes wherever and however it is
# built: builds pkgsetup.exe and unqnw.exe three times, one after the other
# (so at different times), and compares the programs byte for byte:
#   a  a clone under /tmp, with the Unix Makefiles generator;
#   b  a clone in the build folder of this source tree, in a folder whose
#      name holds a blank, with the Ninja generator, another time zone,
#      locale and umask; where this runs as root, built by another user
#      than the one who owns the clone (git calls that "dubious
#      ownership");
#   c  a `git archive` export of the commit (no git history: the commit's
#      time comes from the export itself), with the Unix Makefiles
#      generator.
# Every build has a home folder of its own. Prints each program's SHA-256
# per build; exits 1, naming the first differing bytes, when a build
# differs from the first.
#
#   tools/repro-check.sh [REV]    REV: a commit of this repository (HEAD)
#
# Only committed changes count: each build is of REV itself.
# ZORV_REPRO_KEEP=1 keeps the build folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
commit=$(git -C "$root" rev-parse --verify "$rev^{commit}")
programs=(pkgsetup.exe unqnw.exe)
command -v ninja >/dev/null || { echo "repro-check.sh: ninja is missing (tools/deps.sh)" >&2; exit 2; }

work=$(mktemp -d /tmp/zorv-repro.XXXXXX)
mkdir -p "$root/build"
other_work=$(mktemp -d "$root/build/repro-check.XXXXXX")
chmod 755 "$work" "$other_work"
cleanup() { [ "${ZORV_REPRO_KEEP:-}" = 1 ] || rm -rf "$work" "$other_work"; }
trap cleanup EXIT

# Build b's user: another one than the owner of its clone, when this runs
# as root.
other=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi

clone() { # $1: folder
  git clone -q --no-checkout "$root" "$1/src"
  git -C "$1/src" checkout -q "$commit"
}
export_tree() { # $1: folder
  mkdir -p "$1/src"
  git -C "$root" archive --format=tar "$commit" | tar -x -C "$1/src"
}

build() { # $1: folder, $2: generator, $3...: how to run the build's commands
  local dir=$1 generator=$2
  shift 2
  mkdir -p "$dir/home"
  # the build's own folders belong to its user, the sources stay the owner's
  if [ $# -gt 0 ]; then chown 65534:65534 "$dir" "$dir/home"; fi
  (cd "$dir" && "$@" env HOME="$dir/home" GENERATOR="$generator" sh -c '
      cmake -G "$GENERATOR" -S src -B build -DCMAKE_TOOLCHAIN_FILE="$PWD/src/cmake/mingw32.cmake" >build.log 2>&1 &&
      cmake --build build -j"$(nproc)" --target pkgsetup unqnw >>build.log 2>&1') || {
    echo "the build in $dir failed; the end of its log:" >&2
    tail -n 20 "$dir/build.log" >&2
    exit 2
  }
}

a=$work/a
b="$other_work/second build b"
c=$work/c
echo "Building $commit three times"
clone "$a"
(umask 022; TZ=UTC LC_ALL=C build "$a" "Unix Makefiles")
sleep 1
mkdir -p "$b"
(umask 022; clone "$b")
if [ ${#other[@]} -eq 0 ]; then
  echo "(not root: build b runs as the owner of its clone)"
fi
(umask 077; TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$b" Ninja "${other[@]}")
sleep 1
export_tree "$c"
(umask 022; TZ=Europe/Berlin LC_ALL=C build "$c" "Unix Makefiles")

status=0
for p in "${programs[@]}"; do
  ha=$(sha256sum <"$a/build/bin/$p" | cut -d' ' -f1)
  for label in b c; do
    dir=$b
    [ "$label" = c ] && dir=$c
    hb=$(sha256sum <"$dir/build/bin/$p" | cut -d' ' -f1)
    if [ "$ha" = "$hb" ]; then
      echo "same       $ha  $p  (a and $label)"
    else
      echo "DIFFERENT  $ha / $hb  $p  (a and $label)"
      cmp "$a/build/bin/$p" "$dir/build/bin/$p" | head -n 1 || true
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "Reproducible: the three builds gave the same bytes." || echo "Not reproducible." >&2
exit "$status"
