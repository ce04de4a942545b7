#!/usr/bin/env bash
# Checks a released pkgsetup.exe: its signatures, then the release against
# a rebuild of its commit, made in a fresh clone.
#
#   tools/verify-release.sh [--cert FILE] PKGSETUP.EXE [REV]
#                                 REV: the commit (HEAD)
#   --cert FILE   the certificate (PEM) that the signatures must verify
#                 against: the signing certificate itself when it is
#                 self-signed, else the CA certificate it chains to; by
#                 default the system's CA certificates. With --cert the
#                 release must be signed.
#
# A signed release carries an Authenticode signature of its own and signed
# payload programs and DLLs (the "target" lines of the commit's
# resources/payload/payload.txt: the uninstaller, resource 19, and
# qnwZorv.dll, resource 5). Each signature is verified (osslsigncode
# verify); a file that is not signed, whose bytes do not match its
# signature, or whose signature does not verify against the certificate
# fails the check, each with its reason, before anything is rebuilt.
#
# An unsigned release must be the rebuild byte for byte. A signed one is
# compared leaving out only the signatures: osslsigncode's remove-signature
# does not give back the bytes (it aligns the file to 8 bytes and writes a
# new header checksum), so the compare leaves out only the signature, its
# directory entry and the header checksum (tools/pe.py unsigned-equal):
#   1. each signed payload file is the rebuilt one plus a signature;
#   2. the rebuild, made again with those signed files embedded, is the
#      release plus a signature.
# Exits 0 when everything holds, 1 when something does not (saying what),
# 2 when the check itself cannot run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: verify-release.sh [--cert FILE] PKGSETUP.EXE [REV]"
cert=""
if [ "${1:-}" = --cert ]; then
  cert=$(realpath -- "${2:?$usage}")
  shift 2
fi
release=$(realpath -- "${1:?$usage}")
commit=$(git -C "$root" rev-parse --verify "${2:-HEAD}^{commit}")
pe() { python3 "$root/tools/pe.py" "$@"; }
command -v osslsigncode >/dev/null || { echo "verify-release.sh: osslsigncode is missing (tools/deps.sh)" >&2; exit 2; }
[ -z "$cert" ] || [ -r "$cert" ] || { echo "verify-release.sh: cannot read $cert" >&2; exit 2; }

work=$(mktemp -d /tmp/zorv-verify.XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout "$root" "$work/src"
git -C "$work/src" checkout -q "$commit"

# ---- The signatures --------------------------------------------------------
problems=0
problem() { echo "FAILED: $*" >&2; problems=$((problems + 1)); }
trust=${cert:-"the system's CA certificates"}

# Verifies one file's signature; $2 names it in the reasons.
check_signature() { # $1: file, $2: name
  local log=$work/verify.log why
  if osslsigncode verify ${cert:+-CAfile "$cert"} -in "$1" >"$log" 2>&1; then
    echo "ok: $2 is signed, and its signature verifies against $trust"
    return 0
  fi
  if grep -q 'No signature found' "$log"; then
    problem "$2 is not signed"
  elif grep -q 'MISMATCH' "$log"; then
    problem "$2 does not match its signature: its bytes were changed after it was signed"
  else
    why=$(grep -m 1 -o 'Verify error:.*' "$log" || grep -m 1 -o 'signature failure' "$log" || true)
    problem "$2: its signature does not verify against $trust${why:+ ($why)}"
  fi
}

# The payload's programs and DLLs: "number target file" in payload.txt.
signed_payload() {
  sed -n 's/^\([0-9][0-9]*\)[[:space:]][[:space:]]*target[[:space:]][[:space:]]*\([^[:space:]]*\).*/\1 \2/p' \
    "$work/src/resources/payload/payload.txt"
}

mkdir -p "$work/signed-payload"
cert_size=$(pe signature-size "$release")
if [ "$cert_size" != 0 ]; then
  check_signature "$release" "$(basename "$release")"
  while read -r number name; do
    if pe resource "$release" ZORVANE "$number" "$work/signed-payload/$name" 2>"$work/resource.log"; then
      check_signature "$work/signed-payload/$name" "$name (payload resource $number)"
    else
      problem "$name (payload resource $number) is missing: $(cat "$work/resource.log")"
    fi
  done < <(signed_payload)
elif [ -n "$cert" ]; then
  problem "$(basename "$release") is not signed"
fi
if [ "$problems" -ne 0 ]; then
  echo "The release's signatures do not hold ($problems failed); nothing was rebuilt." >&2
  exit 1
fi

# ---- The rebuild -----------------------------------------------------------
build() { # cmake options
  cmake -S "$work/src" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$work/src/cmake/mingw32.cmake" "$@" >"$work/build.log" 2>&1 &&
    cmake --build "$work/build" -j"$(nproc)" --target pkgsetup unqnw qnwZorv >>"$work/build.log" 2>&1 ||
    { tail -n 20 "$work/build.log" >&2; echo "verify-release.sh: the rebuild failed" >&2; exit 2; }
}
echo "Rebuilding $commit"
build

if [ "$cert_size" = 0 ]; then
  if cmp "$release" "$work/build/bin/pkgsetup.exe"; then
    echo "The release is the rebuild, byte for byte."
    exit 0
  fi
  echo "The release is NOT the rebuild." >&2
  exit 1
fi

while read -r number name; do
  pe unsigned-equal "$work/signed-payload/$name" "$work/build/bin/$name" || problems=$((problems + 1))
done < <(signed_payload)
[ "$problems" -eq 0 ] || { echo "The release's payload is NOT the rebuild's." >&2; exit 1; }
build -DZORV_SIGNED_PAYLOAD_DIR="$work/signed-payload"
pe unsigned-equal "$release" "$work/build/bin/pkgsetup.exe" || {
  echo "The release is NOT the rebuild with its signed payload embedded." >&2
  exit 1
}
echo "The signed release is the rebuild with its signatures added."
