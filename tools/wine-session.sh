#!/usr/bin/env bash
# The Wine session of one test run.
#
#   wine-session.sh template BUILD_DIR   make the sandboxed template prefix once
#   wine-session.sh start BUILD_DIR      fresh prefix from the template, server up
#   wine-session.sh stop BUILD_DIR       end the keeper and the server
#   wine-session.sh run BUILD_DIR PROGRAM [ARGS...]
#                                        run a program in the session (x11:
#                                        on the session's display)
#
# Every prefix lives inside the build tree and is sandboxed before anything
# runs in it: drive Z: (the whole Linux file system) is removed, the user
# folders that Wine links to $HOME become plain folders, and drive T: is the
# build tree, where the test programs are. A removal that goes wrong can then
# reach nothing outside the build tree.
#
# The environment variable ZORV_GRAPHICS (null by default) selects Wine's
# graphics driver of the prefix: "x11" for runs that take screenshots. An
# x11 session brings its own Xvfb display, started with the session and
# ended with it, and its prefix shows everything in a virtual desktop, which
# draws the windows' title bars where there is no window manager.
set -euo pipefail

cmd=${1:?usage: wine-session.sh template|start|stop|run BUILD_DIR}
build=$(cd "${2:?build dir}" && pwd)
graphics=${ZORV_GRAPHICS:-null}
wine_dir=$build/wine
template=$wine_dir/template-$graphics
export WINEPREFIX=${ZORV_PREFIX:-$wine_dir/prefix}
export WINEARCH=win32 WINEDEBUG=-all
export HOME=$wine_dir/home
# no Mono or Gecko installer dialogs while a prefix is made
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"

# The x11 session's display: an Xvfb of its own on a free display number.
x11_screen=1024x768
xvfb_base=$wine_dir/xvfb-$(basename "$WINEPREFIX")

start_xvfb() {
  stop_xvfb
  rm -f "$xvfb_base.display"
  setsid Xvfb -displayfd 3 -screen 0 "${x11_screen}x24" -nolisten tcp -noreset 3>"$xvfb_base.display" &
  echo $! >"$xvfb_base.pid"
  local i
  for i in $(seq 100); do
    [ -s "$xvfb_base.display" ] && break
    sleep 0.1
  done
  [ -s "$xvfb_base.display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(cat "$xvfb_base.display")
}

stop_xvfb() {
  if [ -f "$xvfb_base.pid" ]; then
    kill "$(cat "$xvfb_base.pid")" 2>/dev/null || true
    rm -f "$xvfb_base.pid" "$xvfb_base.display"
  fi
}

# Runs a program of the build in the session, on its display if it has one.
run_program() {
  if [ "$graphics" = x11 ]; then
    [ -s "$xvfb_base.display" ] || { echo "the x11 session is not running" >&2; exit 1; }
    export DISPLAY=:$(cat "$xvfb_base.display")
  fi
  exec "$build/wine-run" "$@"
}

sandbox() { # $1: prefix
  rm -f "$1/dosdevices/z:"
  ln -sfn "$build" "$1/dosdevices/t:"
  local link
  for link in "$1"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm "$link"; mkdir "$link"; fi
  done
}

make_template() {
  [ -f "$template/.zorv-ready" ] && return 0
  rm -rf "$template"
  WINEPREFIX=$template wineboot -i >/dev/null 2>&1
  WINEPREFIX=$template wineserver -w
  sandbox "$template"
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d "$graphics" /f >/dev/null 2>&1
  # a crashing test program must fail, not wait in a debugger
  WINEPREFIX=$template wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 || true
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  if [ "$graphics" = x11 ]; then
    WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
    WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$x11_screen" /f >/dev/null 2>&1
  fi
  WINEPREFIX=$template wineserver -k || true
  WINEPREFIX=$template wineserver -w
  # the links are checked once more: nothing may lead out of the build tree
  [ ! -e "$template/dosdevices/z:" ]
  touch "$template/.zorv-ready"
}

start() {
  # Wine's helper processes inherit the output of whoever starts them, and
  # CTest would wait for those pipes: everything goes to the session log.
  local log=$wine_dir/session-$(basename "$WINEPREFIX").log
  if ! start_session >"$log" 2>&1 </dev/null; then
    echo "The Wine session did not start; the end of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

start_session() {
  set -e
  if [ "$graphics" = x11 ]; then start_xvfb; fi
  make_template
  stop_server
  rm -rf "$WINEPREFIX"
  cp -a "$template" "$WINEPREFIX"
  rm -f "$WINEPREFIX/.zorv-ready"
  wineserver -p
  wine wineboot
  # the keeper holds the desktop process up for the whole run
  setsid wine "$build/bin/keeper.exe" &
  echo $! >"$wine_dir/keeper-$(basename "$WINEPREFIX").pid"
}

stop_server() {
  local pidfile=$wine_dir/keeper-$(basename "$WINEPREFIX").pid
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  fi
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
}

case $cmd in
  template) make_template ;;
  start) start ;;
  stop) stop_server; if [ "$graphics" = x11 ]; then stop_xvfb; fi ;;
  run) shift 2; run_program "$@" ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
