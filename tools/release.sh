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
# ZORV_SIGN_TIMESTAMP_URL: tools/sign.sh) it signs the uninstaller before it
# is embedded as payload resource 19, then pkgsetup.exe itself. Without one
# the release is unsigned, and the same bytes as build/bin/pkgsetup.exe of
# any build of the commit. --out is dist/ of the source tree (its three
# files are written anew), --build build/release (made anew).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist
build=$root/build/release
while [ $# -gt 0 ]; do
  case $1 in
    --pkcs12) export ZORV_SIGN_PKCS12=$(realpath "$2"); shift 2 ;;
    --cert) export ZORV_SIGN_CERT=$(realpath "$2"); shift 2 ;;
    --key) export ZORV_SIGN_KEY=$(realpath "$2"); shift 2 ;;
    --password-file) export ZORV_SIGN_PASSWORD_FILE=$(realpath "$2"); shift 2 ;;
    --timestamp) export ZORV_SIGN_TIMESTAMP_URL=$2; shift 2 ;;
    --out) out=$(realpath -m "$2"); shift 2 ;;
    --build) build=$(realpath -m "$2"); shift 2 ;;
    *) echo "release.sh: unknown option $1 (see the comment at the top)" >&2; exit 2 ;;
  esac
done

signed=OFF
if [ -n "${ZORV_SIGN_PKCS12:-}" ] || [ -n "${ZORV_SIGN_CERT:-}${ZORV_SIGN_KEY:-}" ]; then
  signed=ON
  command -v osslsigncode >/dev/null || { echo "release.sh: osslsigncode is missing (tools/deps.sh)" >&2; exit 1; }
fi

# The build tree is made anew: only one that CMake made (or an empty
# folder) is deleted. Of the output folder only the release's files go.
if [ -e "$build" ] && [ ! -f "$build/CMakeCache.txt" ] && [ -n "$(ls -A "$build")" ]; then
  echo "release.sh: $build is not a build tree; name another with --build" >&2
  exit 2
fi
manifest=Quorvelworks.Zorvane.installer.yaml
rm -rf "$build"
mkdir -p "$build" "$out"
rm -f "$out/pkgsetup.exe" "$out/SHA256SUMS" "$out/$manifest"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" \
  -DZORV_SIGN_UNINSTALLER=$signed >"$build/configure.log"
cmake --build "$build" -j"$(nproc)" --target pkgsetup >"$build/build.log" || {
  tail -n 30 "$build/build.log" >&2
  exit 1
}

cp "$build/bin/pkgsetup.exe" "$out/pkgsetup.exe"
if [ "$signed" = ON ]; then
  "$root/tools/sign.sh" "$out/pkgsetup.exe" "Zorvane component setup"
fi
(cd "$out" && sha256sum pkgsetup.exe >SHA256SUMS)
hash=$(cut -d' ' -f1 "$out/SHA256SUMS")
python3 "$root/tools/winget-manifest.py" fill "$root/packaging/winget/$manifest" "$hash" "$out/$manifest" >/dev/null

echo "Release in $out ($( [ "$signed" = ON ] && echo signed || echo unsigned )):"
cat "$out/SHA256SUMS"
