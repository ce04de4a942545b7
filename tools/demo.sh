#!/usr/bin/env bash
# The demo: builds the setup program and extracts its whole payload with /X
# into a demo folder of its own Wine prefix, then lists what was written.
# Installs what is missing first (Debian 12, as root or with sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORV_BUILD:-$root/build}

"$root/tools/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"

export ZORV_PREFIX=$build/wine/demo
trap '"$root/tools/wine-session.sh" stop "$build"' EXIT
"$root/tools/wine-session.sh" start "$build"

drive_c=$ZORV_PREFIX/drive_c
rm -rf "$drive_c/ZorvaneDemo"
mkdir -p "$drive_c/ZorvaneDemo"
cp "$build/bin/pkgsetup.exe" "$drive_c/ZorvaneDemo/"
echo "Running: pkgsetup.exe /X in C:\\ZorvaneDemo"
(cd "$drive_c/ZorvaneDemo" && "$build/wine-run" pkgsetup.exe /X)
echo
echo "Extracted into C:\\ZorvaneDemo ($ZORV_PREFIX/drive_c/ZorvaneDemo):"
(cd "$drive_c/ZorvaneDemo" && find . -type f ! -name pkgsetup.exe | sed 's|^\./||' | sort | while read -r f; do
  printf '  %-40s %8d bytes\n' "$f" "$(stat -c %s "$f")"
done)
echo "$(cd "$drive_c/ZorvaneDemo" && find . -type f ! -name pkgsetup.exe | wc -l) files."
