#!/usr/bin/env bash
# The benchmark: how fast and how big the shipped programs are, against the
# limit of this machine, a general-purpose installer and, when asked, an
# earlier commit. Prints one table.
#
#   tools/bench.sh [--against REV]
#
# Under Wine, in a sandboxed prefix of its own (build/wine/bench, made anew
# by tools/wine-session.sh), with stand-in Delphi 5, Delphi 6 and
# C++Builder 6, it times in ZORV_BENCH_ROUNDS interleaved rounds (11, at
# least 9):
#   - pkgsetup.exe /X, the limit writer (a small C program that writes the
#     same files, each with one write from its resource, built from the
#     setup program's payload.rc) and an empty static program;
#   - the same payload packed by NSIS (Debian's nsis: makensis), compression
#     off and LZMA, installed silently; installed here if missing, else its
#     rows are left out with a note;
#   - pkgsetup.exe /SILENT of the full installation and unqnw.exe /SILENT
#     of it;
#   - the same installation through the wizard, from Start to the finish
#     page, and its removal through the uninstaller's dialog, against the
#     sum of its pauses (50 ms after each step that it shows) and per
#     record beyond them (its window is not polled while it runs);
#   - the removal's growth: unqnw.exe /SILENT on undo logs of 100, 1,000 and
#     10,000 records, and of the full installation with 1,000, 3,000 and
#     10,000 of the user's files left in its folder;
# and shows each file's size and overhead (size minus payload).
#
# --against REV builds the commit REV (its pkgsetup and unqnw) in a clone of
# its own, build/against/<commit>, and times its programs in the same rounds
# beside this build's, with the ratio of the medians.
#
# It is a benchmark, not a test: nothing in it passes or fails on time.
# Installs what is missing first (Debian 12, as root or with sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORV_BUILD:-$root/build}
against=""
while [ $# -gt 0 ]; do
  case $1 in
    --against) against=${2:?bench.sh: --against needs a commit}; shift 2 ;;
    *) echo "usage: tools/bench.sh [--against REV]" >&2; exit 2 ;;
  esac
done
rounds=${ZORV_BENCH_ROUNDS:-11}
if [ "$rounds" -lt 9 ]; then
  echo "bench.sh: ZORV_BENCH_ROUNDS is $rounds; at least 9 rounds are run" >&2
  rounds=9
fi

say() { printf '%s\n' "$*"; }

# Installs Debian packages the way tools/deps.sh does; false when it cannot.
install_packages() {
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || return 1
    sudo=sudo
  fi
  $sudo apt-get update -qq >/dev/null 2>&1 || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >/dev/null 2>&1
}

"$root/tools/deps.sh"
nsis_note=""
if ! command -v makensis >/dev/null; then
  say "Installing: nsis"
  install_packages nsis || true
  command -v makensis >/dev/null || nsis_note="NSIS rows left out: makensis is missing and could not be installed (apt-get install nsis)."
fi

say "Building the shipped programs and the benchmark's own"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" --target pkgsetup unqnw keeper ide-standin standin-dcc32 standin-make \
  bench-list bench-empty bench-driver >/dev/null

# The reference: REV's two programs, built in a clone of its own inside the
# build tree (drive T: of the prefix).
against_args=()
if [ -n "$against" ]; then
  commit=$(git -C "$root" rev-parse --verify --quiet "$against^{commit}") ||
    { echo "bench.sh: $against names no commit" >&2; exit 2; }
  label=$(git -C "$root" rev-parse --short=7 "$commit")
  ref=$build/against/$label
  say "Building $label (--against $against) in ${ref#"$build"/}"
  if [ ! -d "$ref/src/.git" ]; then
    rm -rf "$ref/src"
    git clone --quiet --shared --no-checkout "$root" "$ref/src"
  fi
  git -C "$ref/src" checkout --quiet --detach "$commit"
  cmake -S "$ref/src" -B "$ref/build" -DCMAKE_TOOLCHAIN_FILE="$ref/src/cmake/mingw32.cmake" >/dev/null
  cmake --build "$ref/build" -j"$(nproc)" --target pkgsetup unqnw >/dev/null
  against_args=(--against "$label" "T:\\against\\$label\\build\\bin")
fi

bench=$build/bench
mkdir -p "$bench"
export ZORV_PREFIX=$build/wine/bench ZORV_GRAPHICS=null
export WINEPREFIX=$ZORV_PREFIX WINEARCH=win32 WINEDEBUG=-all HOME=$build/wine/home
session=$root/tools/wine-session.sh
trap '"$session" stop "$build" >/dev/null 2>&1 || true' EXIT
"$session" start --fresh "$build"  # the benchmark's own prefix, made anew
run() { (cd "$build" && "$build/wine-run" "$@"); }

# What /X writes, in its order: the limit writer's table and the NSIS script.
run 'T:\bin\bench-list.exe' 'T:\bench\items.txt'
awk '
  function c(s) { gsub(/\\/, "&&", s); return "\"" s "\"" }  # Windows paths hold no quote
  BEGIN { print "/* Made by tools/bench.sh from bench-list: what pkgsetup.exe /X writes. */"
          print "static const TItem Items[] = {" }
  $1 == "D" { printf "  {0, %s},\n", c(substr($0, 3)) }
  $1 == "F" { printf "  {%d, %s},\n", $2, c(substr($0, length($2) + 4)) }
  END { print "  {0, 0},"; print "};" }' "$bench/items.txt" >"$bench/items.h.new"
# Its resources: those of the setup program's payload.rc that /X writes (the
# uninstaller, resource 19, it does not).
awk 'FNR == NR { if ($1 == "F") used[$2] = 1; next }
     $2 != "ZORVANE" || ($1 in used)' "$bench/items.txt" "$build/resources/payload.rc" >"$bench/payload.rc.new"
for f in items.h payload.rc; do
  cmp -s "$bench/$f.new" "$bench/$f" 2>/dev/null || mv "$bench/$f.new" "$bench/$f"
  rm -f "$bench/$f.new"
done
cmake --build "$build" --target bench-limit >/dev/null

nsis_args=()
if [ -z "$nsis_note" ]; then
  nsis_version=$(makensis -VERSION 2>/dev/null || echo "?")
  for mode in off on; do
    script=$bench/nsis-$mode.nsi
    {
      echo "Name \"Zorvane component\""
      echo "OutFile \"$bench/nsis-$mode.exe\""
      echo "RequestExecutionLevel user"
      echo "SilentInstall silent"
      if [ $mode = off ]; then echo "SetCompress off"; else echo "SetCompressor /SOLID lzma"; fi
      echo "InstallDir \"C:\\ztest-bench\\out\""
      echo "Section"
      echo '  SetOutPath "$INSTDIR"'
      # payload.lst: resource number and the file's path in the build tree.
      awk -v build="$build" '
        FNR == NR { f = $2; gsub(/\\/, "/", f); source[$1] = build "/" f; next }
        $1 == "D" { printf "  CreateDirectory \"$INSTDIR\\%s\"\n", substr($0, 3) }
        $1 == "F" {
          path = substr($0, length($2) + 4); dir = ""; name = path
          if (match(path, /.*\\/)) { dir = "\\" substr(path, 1, RLENGTH - 1); name = substr(path, RLENGTH + 1) }
          if (dir != out) { printf "  SetOutPath \"$INSTDIR%s\"\n", dir; out = dir }
          printf "  File \"/oname=%s\" \"%s\"\n", name, source[$2]
        }' "$build/resources/payload.lst" "$bench/items.txt"
      echo "SectionEnd"
    } >"$script"
    makensis -V1 "$script" >/dev/null
  done
  nsis_args=(--nsis "NSIS $nsis_version" 'T:\bench\nsis-off.exe' 'T:\bench\nsis-on.exe')
fi

"$root/tools/ide-standin.sh" install --prefix "$ZORV_PREFIX" Delphi5 Delphi6 CBuilder6 >/dev/null

say "Running $rounds rounds (load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs)"
rm -f "$bench/table.txt"
status=0
run 'T:\bin\bench-driver.exe' "$rounds" 'T:\bench\table.txt' "${against_args[@]}" "${nsis_args[@]}" || status=$?
say ""
if [ -f "$bench/table.txt" ]; then cat "$bench/table.txt"; fi
# The payload's distinct resources: pkgsetup.exe and the limit writer hold
# each once, although /X writes some of them into several folders.
distinct=$(awk 'FNR == NR { if ($1 == "F") used[$2] = 1; next }
                ($1 in used) { f = $2; gsub(/\\/, "/", f); print f }' "$bench/items.txt" "$build/resources/payload.lst" |
  (cd "$build" && xargs stat -c %s) | awk '{ n++; s += $1 } END { printf "%d resources, %d bytes", n, s }' |
  sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\b/\1,\2/' -e 'ta')
say "pkgsetup.exe and the limit writer hold each resource once: $distinct."
if [ -n "$nsis_note" ]; then say "$nsis_note"; fi
if [ $status -ne 0 ]; then say "Some runs did not do what they should (see above); their times are left out."; fi
exit $status
