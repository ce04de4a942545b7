#!/usr/bin/env bash
# The Wine session of one test run.
#
#   wine-session.sh template BUILD_DIR   make the sandboxed template prefix once
#   wine-session.sh start [--fresh | --lasting] BUILD_DIR
#                                        the prefix (see below), server up
#   wine-session.sh stop BUILD_DIR       end the keeper and the server
#   wine-session.sh run BUILD_DIR PROGRAM [ARGS...]
#                                        run a program in the session (x11:
#                                        on the session's display)
#
# start makes a missing prefix from the template and marks it as the
# session's own: the next start deletes such a prefix and makes it anew. A
# prefix without that mark (one of yours, or a lasting one) is never
# deleted: start uses it as it is. --fresh makes the prefix anew all the
# same, marked or not (the test run's sessions start so), but only a Wine
# prefix inside the build tree; --lasting makes a missing one without the
# mark (tools/ide-standin.sh, for a prefix that you name), so that later
# starts keep it.
#
# Every prefix lives inside the build tree and is sandboxed before anything
# runs in it: drive Z: (the whole Linux file system) is removed, and so is
# every other drive letter that leads out of the build tree; every symbolic
# link under drive_c (the user folders and the Templates folder that Wine
# links to $HOME) becomes a plain folder, and drive T: is the build tree,
# where the test programs are. A removal that goes wrong can then reach
# nothing outside the build tree. The sandbox is checked on the template, on
# the fresh prefix and once more after Wine has started in it: a drive Z:, a
# drive letter or a link under drive_c that leads out of the build tree ends
# start with an error, and so does every other step that fails. So does a
# keeper (the program that holds the desktop up) that ends, or never says
# that it runs, before the session is up.
#
# The environment variable ZORV_GRAPHICS (null by default) selects Wine's
# graphics driver of the prefix: "x11" for runs that take screenshots. An
# x11 session brings its own Xvfb display, started with the session and
# ended with it, and its prefix shows everything in a virtual desktop, which
# draws the windows' title bars where there is no window manager.
#
# ZORV_WINVER (win10 by default) is the Windows that Wine reports in the
# session, set as winecfg sets it (HKCU\Software\Wine "Version") on the
# fresh prefix: "winxp" for the session that runs the programs as on
# Windows XP (SP3; "winxp64" in a WoW64 prefix).
#
# ZORV_WINEARCH (win32 by default) selects the prefix's architecture: "win64"
# makes a WoW64 prefix (Debian's wine64 beside wine32), where the 32-bit
# programs run as on 64-bit Windows. Each architecture and driver has its
# own template; ZORV_PREFIX names the prefix (default wine/prefix, and
# wine/prefix-win64 for win64).
set -euo pipefail

usage="usage: wine-session.sh template|start [--fresh|--lasting]|stop|run BUILD_DIR"
cmd=${1:?$usage}
shift
fresh=0 lasting=0
while [ "$cmd" = start ] && [ $# -gt 0 ]; do
  case $1 in
    --fresh) fresh=1; shift ;;
    --lasting) lasting=1; shift ;;
    *) break ;;
  esac
done
build=$(cd "${1:?$usage}" && pwd)
shift
build_real=$(realpath "$build")
graphics=${ZORV_GRAPHICS:-null}
arch=${ZORV_WINEARCH:-win32}
winver=${ZORV_WINVER:-win10}
if [ "$arch" = win64 ] && [ "$winver" = winxp ]; then winver=winxp64; fi
wine_dir=$build/wine
case $arch in
  win32) template=$wine_dir/template-$graphics; default_prefix=$wine_dir/prefix ;;
  win64) template=$wine_dir/template-win64-$graphics; default_prefix=$wine_dir/prefix-win64 ;;
  *) echo "ZORV_WINEARCH must be win32 or win64, not $arch" >&2; exit 2 ;;
esac
export WINEPREFIX=${ZORV_PREFIX:-$default_prefix}
export WINEARCH=$arch WINEDEBUG=-all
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

# Whether a path, its links followed, lies inside the build tree.
inside_build() {
  local real
  real=$(realpath -m -- "$1")
  [ "$real" = "$build_real" ] || [ "${real#"$build_real"/}" != "$real" ]
}

# The prefix's drive letters ("c:" and the like; "c::" names a raw device).
drive_letters() { # $1: prefix
  local drive
  for drive in "$1"/dosdevices/[a-zA-Z]:; do
    if [ -e "$drive" ] || [ -L "$drive" ]; then printf '%s\0' "$drive"; fi
  done
}

is_drive_z() { case ${1##*/} in z: | Z:) return 0 ;; esac; return 1; }

sandbox() { # $1: prefix
  # drive Z: always, and every other letter that leads out of the build tree
  local drive
  while IFS= read -r -d '' drive; do
    if is_drive_z "$drive" || ! inside_build "$drive"; then rm -rf "$drive"; fi
  done < <(drive_letters "$1")
  ln -sfn "$build" "$1/dosdevices/t:"
  # every link under drive_c, the deepest first
  local link
  find "$1/drive_c" -depth -type l -print0 >"$1/.zorv-links"
  while IFS= read -r -d '' link; do
    rm "$link"
    mkdir "$link"
  done <"$1/.zorv-links"
  rm "$1/.zorv-links"
}

# Fails, saying why, when anything in the prefix leads out of the build tree.
check_sandbox() { # $1: prefix
  local drive
  while IFS= read -r -d '' drive; do
    if is_drive_z "$drive"; then
      echo "$1 has a drive Z: ($(readlink "$drive")); delete the prefix and its template" >&2
      return 1
    fi
    if ! inside_build "$drive"; then
      echo "$drive leads out of the build tree, to $(readlink "$drive"); delete the prefix and its template" >&2
      return 1
    fi
  done < <(drive_letters "$1")
  if [ ! -d "$1/drive_c" ]; then
    echo "$1 has no drive_c" >&2
    return 1
  fi
  local link outside=0
  find "$1/drive_c" -type l -print0 >"$1/.zorv-links"
  while IFS= read -r -d '' link; do
    if ! inside_build "$link"; then
      echo "$link leads out of the build tree, to $(readlink "$link")" >&2
      outside=1
    fi
  done <"$1/.zorv-links"
  rm "$1/.zorv-links"
  if [ "$outside" -ne 0 ]; then
    echo "$1 is not sandboxed; delete the prefix and its template" >&2
    return 1
  fi
}

# Sessions that start side by side share their kind's template: it is made,
# checked and copied under a lock beside it, so that the first session makes
# it and the others wait for it. No program started meanwhile holds the lock.
with_template_lock() { # $@: the command
  mkdir -p "$wine_dir"
  exec 9>"$template.lock"
  flock 9
  "$@" 9>&-
  exec 9>&-
}

# A prefix that shares Wine's own program files with the one it is made
# from: its DLLs, drivers, programs, code pages and fonts are hard links,
# since Wine only reads them once a prefix is made (and a prefix holds 590 MB
# of them: a run's seven prefixes filled a CI machine's disk). Everything
# else (the registry, the .ini files, the prefix's marks) is a copy of its
# own, since Wine and the tests rewrite those in place.
shared_by_link=(dll exe drv ocx sys acm cpl tlb ax vxd nls com mod ds ttf fon msstyles icm)
link_prefix() { # $1: from, $2: to
  cp -al "$1" "$2"
  local names=() ext file
  for ext in "${shared_by_link[@]}"; do names+=(-o -iname "*.$ext"); done
  find "$2" -type f ! \( "${names[@]:1}" \) -print0 >"$2/.zorv-copies"
  while IFS= read -r -d '' file; do
    cp -p -- "$file" "$file.zorv-copy"
    mv -f -- "$file.zorv-copy" "$file"
  done <"$2/.zorv-copies"
  rm "$2/.zorv-copies"
}

# The null driver's template is made by Wine; another driver's is the null
# template (made first, under its own lock) with the driver's settings.
make_template() {
  if [ -f "$template/.zorv-ready" ]; then
    check_sandbox "$template"
    return 0
  fi
  rm -rf "$template"
  if [ "$graphics" = null ]; then
    WINEPREFIX=$template wineboot -i >/dev/null 2>&1
    WINEPREFIX=$template wineserver -w
  else
    ZORV_GRAPHICS=null "$0" template "$build"
    link_prefix "${template%-"$graphics"}-null" "$template"
    rm -f "$template/.zorv-ready"
  fi
  sandbox "$template"
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d "$graphics" /f >/dev/null 2>&1
  # a crashing test program must fail, not wait in a debugger (a WoW64
  # prefix has the debugger in both registry views)
  local views=("")
  if [ "$arch" = win64 ]; then views=(/reg:32 /reg:64); fi
  local view
  for view in "${views[@]}"; do
    WINEPREFIX=$template wine reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f $view >/dev/null 2>&1 || true
  done
  WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  if [ "$graphics" = x11 ]; then
    WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1
    WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$x11_screen" /f >/dev/null 2>&1
  fi
  WINEPREFIX=$template wineserver -k || true
  WINEPREFIX=$template wineserver -w
  # the links are checked once more: nothing may lead out of the build tree
  check_sandbox "$template"
  touch "$template/.zorv-ready"
}

# A fresh prefix from the template, made first where there is none; marked
# as the session's own unless it is to last.
session_mark=.zorv-session-prefix
copy_template() {
  make_template
  link_prefix "$template" "$WINEPREFIX"
  rm -f "$WINEPREFIX/.zorv-ready"
  if [ "$lasting" = 0 ]; then
    echo "made by tools/wine-session.sh start: the next start makes it anew" >"$WINEPREFIX/$session_mark"
  fi
}

# The session's prefix: made anew when it is the session's own or --fresh
# asks for it, made when it is missing, else used as it is.
prepare_prefix() {
  if [ -e "$WINEPREFIX" ] || [ -L "$WINEPREFIX" ]; then
    if [ ! -f "$WINEPREFIX/$session_mark" ]; then
      if [ "$fresh" = 0 ]; then
        echo "$WINEPREFIX has no session mark: used as it is (start --fresh makes it anew)"
        return 0
      fi
      if ! inside_build "$WINEPREFIX" || [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "$WINEPREFIX is no Wine prefix inside the build tree: not deleted; delete it yourself or name another" >&2
        return 1
      fi
    fi
    rm -rf "$WINEPREFIX"
  fi
  with_template_lock copy_template
}

start() {
  # Wine's helper processes inherit the output of whoever starts them, and
  # CTest would wait for those pipes: everything goes to the session log.
  # The steps run in a subshell of their own with errexit, outside any
  # condition (where bash would ignore errexit): the first step that fails
  # ends them.
  local log=$wine_dir/session-$(basename "$WINEPREFIX").log status
  set +e
  (
    set -e
    start_session
  ) >"$log" 2>&1 </dev/null
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    stop_server >/dev/null 2>&1 </dev/null || true
    if [ "$graphics" = x11 ]; then stop_xvfb; fi
    echo "The Wine session did not start; the end of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}

# Wine's own fonts (Debian's fonts-wine, tools/deps.sh): without Marlett the
# caption buttons of the pictures show letters ("r" for the close box). This
# Wine does not find them in its data folder, so an x11 session copies them
# into the prefix's Fonts folder, where it looks.
wine_fonts=/usr/share/wine/fonts
marlett=$wine_fonts/marlett.ttf

start_session() {
  if [ "$graphics" = x11 ]; then
    [ -f "$marlett" ] || { echo "$marlett is missing: install fonts-wine (tools/deps.sh)" >&2; return 1; }
    start_xvfb
  fi
  stop_server
  prepare_prefix
  if [ "$graphics" = x11 ]; then cp --remove-destination "$wine_fonts"/*.ttf "$wine_fonts"/*.fon "$WINEPREFIX/drive_c/windows/Fonts/"; fi
  check_sandbox "$WINEPREFIX"
  wineserver -p
  wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$winver" /f
  wine wineboot
  # the keeper holds the desktop process up for the whole run
  start_keeper
  # nothing that Wine made on its start may lead out either
  check_sandbox "$WINEPREFIX"
}

# Starts the keeper and waits until it says on its output that it runs: a
# keeper that cannot be loaded, or that ends, fails the start instead of
# leaving a session without its desktop.
keeper_wait=600 # tenths of a second
start_keeper() {
  local base=$wine_dir/keeper-$(basename "$WINEPREFIX") pid i
  rm -f "$base.out"
  setsid wine "$build/bin/keeper.exe" >"$base.out" &
  pid=$!
  echo "$pid" >"$base.pid"
  for ((i = 0; i < keeper_wait; i++)); do
    if ! keeper_alive "$pid"; then
      echo "the keeper ended before the session was up" >&2
      return 1
    fi
    if [ "$(cat "$base.out")" = running ]; then return 0; fi
    sleep 0.1
  done
  echo "the keeper did not say that it runs within $((keeper_wait / 10)) s" >&2
  return 1
}

# Whether a process runs (an ended child not yet reaped is a zombie).
keeper_alive() { # $1: pid
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [ "${state#Z}" = "$state" ]
}

stop_server() {
  local pidfile=$wine_dir/keeper-$(basename "$WINEPREFIX").pid
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile" "${pidfile%.pid}.out"
  fi
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
}

case $cmd in
  template) with_template_lock make_template ;;
  start) start ;;
  stop) stop_server; if [ "$graphics" = x11 ]; then stop_xvfb; fi ;;
  run) run_program "$@" ;;
  *) echo "unknown command $cmd" >&2; exit 2 ;;
esac
