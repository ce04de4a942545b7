#!/usr/bin/env bash
# Checks a released pkgsetup.exe against a rebuild of its commit, made in a
# fresh clone.
#
#   tools/verify-release.sh PKGSETUP.EXE [REV]     REV: the commit (HEAD)
#
# An unsigned release must be the rebuild byte for byte. A signed one
# carries a signed uninstaller as payload resource 19, a signed qnwZorv.dll
# as resource 5 and a signature of its own; osslsigncode's remove-signature
# does not give back the bytes (it aligns the file to 8 bytes and writes a
# new header checksum), so the
# compare leaves out only the signature, its directory entry and the header
# checksum (tools/pe.py unsigned-equal):
#   1. the embedded uninstaller and DLL are the rebuilt ones plus a
#      signature;
#   2. the rebuild, made again with those files embedded, is the release
#      plus a signature.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=$(realpath "${1:?usage: verify-release.sh PKGSETUP.EXE [REV]}")
commit=$(git -C "$root" rev-parse --verify "${2:-HEAD}^{commit}")
pe() { python3 "$root/tools/pe.py" "$@"; }

work=$(mktemp -d /tmp/zorv-verify.XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout "$root" "$work/src"
git -C "$work/src" checkout -q "$commit"
build() { # cmake options
  cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw32.cmake" "$@" >"$work/build.log" 2>&1 &&
    cmake --build "$work/build" -j"$(nproc)" --target pkgsetup unqnw qnwZorv >>"$work/build.log" 2>&1 ||
    { tail -n 20 "$work/build.log" >&2; exit 2; }
}
echo "Rebuilding $commit"
build

cert_size=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import pe; p = pe.Pe(sys.argv[2]); print(p.dirs[4][1])' "$root/tools" "$release")
if [ "$cert_size" = 0 ]; then
  if cmp "$release" "$work/build/bin/pkgsetup.exe"; then
    echo "The release is the rebuild, byte for byte."
    exit 0
  fi
  echo "The release is NOT the rebuild." >&2
  exit 1
fi

mkdir -p "$work/signed-payload"
for entry in 19:unqnw.exe 5:qnwZorv.dll; do
  pe resource "$release" ZORVANE "${entry%%:*}" "$work/signed-payload/${entry#*:}"
  pe unsigned-equal "$work/signed-payload/${entry#*:}" "$work/build/bin/${entry#*:}"
done
build -DZORV_SIGNED_PAYLOAD_DIR="$work/signed-payload"
pe unsigned-equal "$release" "$work/build/bin/pkgsetup.exe"
echo "The signed release is the rebuild with its signatures added."
