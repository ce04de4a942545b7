#!/usr/bin/env bash
# Makes a release: builds the shipped programs in a fresh build tree of
# their own and writes
#   dist/pkgsetup.exe                            the setup program
#   dist/SHA256SUMS                              its SHA-256 (sha256sum -c)
#   dist/Quorvelworks.Zorvane.installer.yaml     the winget manifest with
#                                                that InstallerSha256
# The manifest is checked against winget's schema for its ManifestVersion.
#
#   tools/release.sh [--pkcs12 FILE | --cert FILE --key FILE]
#                    [--password-file FILE] [--timestamp URL]
#                    [--out DIR] [--build DIR]
#
# With a certificate (the options, or ZORV_SIGN_PKCS12 / ZORV_SIGN_CERT and
# ZORV_SIGN_KEY, ZORV_SIGN_PASSWORD_FILE or ZORV_SIGN_PASSWORD,
# ZORV_SIGN_TIMESTAMP_URL: tools/sign.sh) it signs the payload's programs
# and DLLs (the uninstaller, payload resource 19, and qnwZorv.dll, resource
# 5) before they are embedded, then pkgsetup.exe itself. The signing inputs
# are checked before anything is built or deleted. Without a certificate
# the release is unsigned, and the same bytes as build/bin/pkgsetup.exe of
# any build of the commit. --out is dist/ of the source tree (its three
# files are written anew), --build build/release (made anew).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist
build=$root/build/release
fail() {
  echo "release.sh: $*" >&2
  exit "${2:-1}"
}
value() { # $1: option, $2: its value (missing when the option ends the line)
  [ -n "${2:-}" ] || fail "$1 needs a value (see the comment at the top)" 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --pkcs12) value "$@"; export ZORV_SIGN_PKCS12=$(realpath -m -- "$2"); shift 2 ;;
    --cert) value "$@"; export ZORV_SIGN_CERT=$(realpath -m -- "$2"); shift 2 ;;
    --key) value "$@"; export ZORV_SIGN_KEY=$(realpath -m -- "$2"); shift 2 ;;
    --password-file) value "$@"; export ZORV_SIGN_PASSWORD_FILE=$(realpath -m -- "$2"); shift 2 ;;
    --timestamp) value "$@"; export ZORV_SIGN_TIMESTAMP_URL=$2; shift 2 ;;
    --out) value "$@"; out=$(realpath -m -- "$2"); shift 2 ;;
    --build) value "$@"; build=$(realpath -m -- "$2"); shift 2 ;;
    *) fail "unknown option $1 (see the comment at the top)" 2 ;;
  esac
done

# Everything that can be checked before the build, before anything is
# deleted: the signing inputs (tools/sign.sh --check signs a trial program
# with them), the build folder, the tools.
signed=OFF
if [ -n "${ZORV_SIGN_PKCS12:-}${ZORV_SIGN_CERT:-}${ZORV_SIGN_KEY:-}" ]; then
  signed=ON
  "$root/tools/sign.sh" --check || fail "nothing was built; see above"
  if [ -z "${ZORV_SIGN_TIMESTAMP_URL:-}" ]; then
    echo "release.sh: warning: no time-stamp server (--timestamp, ZORV_SIGN_TIMESTAMP_URL): the release is signed without a time stamp" >&2
  fi
fi
# The build tree is made anew: only one that CMake made (or an empty
# folder) is deleted. Of the output folder only the release's files go.
if [ -e "$build" ] && [ ! -f "$build/CMakeCache.txt" ] && [ -n "$(ls -A "$build")" ]; then
  fail "$build is not a build tree; name another with --build" 2
fi
[ ! -e "$out" ] || [ -d "$out" ] || fail "$out is not a folder; name another with --out" 2
python3 -c 'import jsonschema, yaml' 2>/dev/null ||
  fail "python3-yaml and python3-jsonschema are missing (tools/deps.sh); the manifest is checked with them"

manifest=Quorvelworks.Zorvane.installer.yaml
rm -rf "$build"
mkdir -p "$build" "$out"
rm -f "$out/pkgsetup.exe" "$out/SHA256SUMS" "$out/$manifest"
# each signing notes here whether it got a time stamp (tools/sign.sh)
export ZORV_SIGN_REPORT=$build/signatures.txt
: >"$ZORV_SIGN_REPORT"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" \
  -DZORV_SIGN_PAYLOAD=$signed >"$build/configure.log" 2>&1 || {
  tail -n 30 "$build/configure.log" >&2
  fail "the configuration failed (the whole log: $build/configure.log)"
}
cmake --build "$build" -j"$(nproc)" --target pkgsetup >"$build/build.log" 2>&1 || {
  tail -n 30 "$build/build.log" >&2
  fail "the build failed (the whole log: $build/build.log)"
}

cp "$build/bin/pkgsetup.exe" "$out/pkgsetup.exe"
if [ "$signed" = ON ]; then
  "$root/tools/sign.sh" "$out/pkgsetup.exe" "Zorvane component setup" >/dev/null
fi
(cd "$out" && sha256sum pkgsetup.exe >SHA256SUMS)
hash=$(cut -d' ' -f1 "$out/SHA256SUMS")
python3 "$root/tools/winget-manifest.py" fill "$root/packaging/winget/$manifest" "$hash" "$out/$manifest" >/dev/null

echo "Release in $out ($( [ "$signed" = ON ] && echo signed || echo unsigned )):"
cat "$out/SHA256SUMS"
unstamped=$(sed -n 's|^not time-stamped .*/||p' "$ZORV_SIGN_REPORT" | tr '\n' ' ')
if [ -n "$unstamped" ]; then
  echo "release.sh: warning: no time stamp on the signatures of ${unstamped% }: they are valid only until the certificate expires" >&2
fi
