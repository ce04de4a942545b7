#!/usr/bin/env bash
# Installs or removes stand-ins of the Borland IDEs in a Wine prefix of the
# build, for trying the installer by hand and for the demo:
#
#   tools/ide-standin.sh install|remove [--prefix DIR] [options] IDE...
#
#   IDE       Delphi3 Delphi4 Delphi5 CBuilder3 CBuilder4 CBuilder5 Delphi6
#             CBuilder6, or "all": to install, the seven that the product
#             offers (C++Builder 3, which it never offers, only when named);
#             to remove, all eight
#   --prefix  the Wine prefix; else $ZORV_PREFIX, else the build's test
#             prefix build/wine/prefix (which every test run makes anew),
#             build/wine/prefix-win64 with ZORV_WINEARCH=win64
#   options   those of ide-standin.exe: --root DIR (one IDE), --base DIR,
#             --no-search-path, --failing (run it without IDE to see them)
#
# ZORV_WINEARCH=win64 takes a WoW64 prefix (tools/wine-session.sh). The
# build tree is $ZORV_BUILD or build/; the programs needed are built first.
# A Wine session that is running for the prefix is used and left running;
# otherwise the script starts one and ends it again, so that no Wine process
# stays behind. A missing prefix is made by tools/wine-session.sh,
# sandboxed: one that you name lasts (later sessions use it as it is), the
# test prefix is made anew by the next test run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORV_BUILD:-$root/build}

prefix=${ZORV_PREFIX:-}
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
case ${args[0]:-} in
  install|remove) ;;
  *) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac
# The IDEs that the product offers: "all" to install means these.
offered=(Delphi3 Delphi4 Delphi5 Delphi6 CBuilder4 CBuilder5 CBuilder6)
if [ "${args[0]}" = install ]; then
  expanded=()
  for arg in "${args[@]}"; do
    if [ "$arg" = all ]; then expanded+=("${offered[@]}"); else expanded+=("$arg"); fi
  done
  args=("${expanded[@]}")
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  "$root/tools/deps.sh"
  cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" >/dev/null
fi
cmake --build "$build" --target ide-standin keeper >/dev/null

arch=${ZORV_WINEARCH:-win32}
case $arch in
  win32) test_prefix=$build/wine/prefix ;;
  win64) test_prefix=$build/wine/prefix-win64 ;;
  *) echo "ide-standin.sh: ZORV_WINEARCH must be win32 or win64, not $arch" >&2; exit 2 ;;
esac
lasting=--lasting
[ -n "$prefix" ] || { prefix=$test_prefix; lasting=""; }
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
export ZORV_PREFIX=$prefix WINEPREFIX=$prefix ZORV_WINEARCH=$arch WINEARCH=$arch WINEDEBUG=-all HOME=$build/wine/home
mkdir -p "$HOME"

ours=""
stop() {
  case $ours in
    session) "$root/tools/wine-session.sh" stop "$build" ;;
    server) wineserver -k 2>/dev/null || true; wineserver -w ;;
  esac
}
trap stop EXIT

if [ ! -d "$prefix" ]; then
  "$root/tools/wine-session.sh" start $lasting "$build"
  ours=session
else
  # -p answers 2 when a server runs for the prefix already, 0 when it has
  # just started one: that one is ours to end.
  rc=0
  wineserver -p >/dev/null 2>&1 </dev/null || rc=$?
  case $rc in
    0) ours=server ;;
    2) ;;
    *) echo "ide-standin.sh: cannot start a Wine server for $prefix" >&2; exit 1 ;;
  esac
fi

cd "$build"  # drive T: inside the prefix
"$build/wine-run" "$build/bin/ide-standin.exe" "${args[@]}"
