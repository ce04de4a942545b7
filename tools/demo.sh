#!/usr/bin/env bash
# The demo: builds everything, makes a Wine prefix of its own
# (build/wine/demo) with stand-in Delphi 5, Delphi 6 and C++Builder 6, and
# installs the Zorvane component with pkgsetup.exe.
#
# With a display (DISPLAY set) the wizard opens there and you click through
# it; afterwards the uninstaller opens the same way.
#
# Without one, a driver program walks through the six pages under an Xvfb
# display of the demo's own, with real clicks, and keeps a picture of every
# page in build/demo/. It prints install.log, removes the installation the
# way Add/Remove Programs does (wine uninstaller --remove zorvane), presses
# Start in the uninstaller's window, and shows what is left.
#
# Installs what is missing first (Debian 12, as root or with sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZORV_BUILD:-$root/build}

say() { printf '%s\n' "$*"; }
heading() { printf '\n== %s\n\n' "$*"; }

heading "Building"
"$root/tools/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw32.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
say "Built build/bin/pkgsetup.exe (the setup program) and the stand-in IDEs."

export ZORV_PREFIX=$build/wine/demo ZORV_GRAPHICS=x11
export WINEPREFIX=$ZORV_PREFIX WINEARCH=win32 WINEDEBUG=-all HOME=$build/wine/home
session=$root/tools/wine-session.sh
out=$build/demo
rm -rf "$out"
mkdir -p "$out"

# Runs a program of the build in the demo's prefix, on the demo's display.
run() { "$build/wine-run" "$@"; }
driver() { (cd "$build" && run "$build/bin/demo-driver.exe" "$@"); }
# The session's display (tools/wine-session.sh keeps its number there).
xvfb_display() { printf ':%s' "$(cat "$build/wine/xvfb-$(basename "$ZORV_PREFIX").display")"; }

uninstaller_pid=""
cleanup() {
  if [ -n "$uninstaller_pid" ] && kill -0 "$uninstaller_pid" 2>/dev/null; then kill "$uninstaller_pid" 2>/dev/null || true; fi
  "$session" stop "$build" >/dev/null 2>&1 || true
}
trap cleanup EXIT

heading "A Wine prefix with three Borland IDEs"
user_display=${DISPLAY:-}
"$session" start --fresh "$build"  # a fresh prefix for the x11 driver, with an Xvfb display of its own
if [ -n "$user_display" ]; then
  # The wizard is to open on your display: the session on Xvfb only made
  # the prefix.
  "$session" stop "$build"
  export DISPLAY=$user_display
else
  DISPLAY=$(xvfb_display)
  export DISPLAY
fi
say "Prefix: build/wine/demo (drive C: is $ZORV_PREFIX/drive_c)"
"$root/tools/ide-standin.sh" install --prefix "$ZORV_PREFIX" Delphi5 Delphi6 CBuilder6

dest_file=$out/destination.txt
if [ -n "$user_display" ]; then
  heading "The setup wizard, on your display $user_display"
  say "Click through the six pages; the demo goes on when the wizard has closed."
  (cd "$build" && run "$build/bin/pkgsetup.exe")
  heading "What was installed"
  if ! driver record; then
    say "(So there is nothing to remove, and the demo ends here.)"
    exit 0
  fi
  heading "Removing it as Add/Remove Programs does: wine uninstaller --remove zorvane"
  say "Press Start in the uninstaller's window."
  (cd "$build" && run uninstaller --remove zorvane)
else
  heading "The setup wizard, driven on the demo's own display ($DISPLAY)"
  driver install || { say "The installation did not finish as it should."; exit 1; }
  heading "What was installed"
  driver record
  heading "Removing it as Add/Remove Programs does: wine uninstaller --remove zorvane"
  (cd "$build" && exec "$build/wine-run" uninstaller --remove zorvane) &
  uninstaller_pid=$!
  driver uninstall || true
  # Add/Remove Programs waits for the uninstaller it started; so does the
  # demo, for a while.
  for _ in $(seq 30); do kill -0 "$uninstaller_pid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$uninstaller_pid" 2>/dev/null; then
    say "wine uninstaller is still running half a minute later; the demo ends it."
  fi
fi

heading "After the removal"
if [ -s "$dest_file" ]; then
  driver remains "$(cat "$dest_file")" || true
fi
if [ -z "$user_display" ]; then
  say ""
  say "Pictures of the pages: build/demo/"
  (cd "$out" && ls -1 ./*.png 2>/dev/null | sed 's|^\./|  |') || true
fi
