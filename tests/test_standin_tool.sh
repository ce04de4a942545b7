#!/usr/bin/env bash
# The tools that make prefixes and stand-in IDEs by hand leave alone what
# they did not make, and install what the product offers:
# - tools/ide-standin.sh install all, in a prefix that it makes under a name
#   of the caller's, installs the seven IDEs that the product offers and
#   not C++Builder 3; named, C++Builder 3 is installed too;
# - that prefix lasts: a later tools/wine-session.sh start uses it as it is;
#   start --fresh makes it anew, and a plain start makes a prefix that a
#   start made (marked as the session's) anew;
# - a prefix of the user's (no session mark) that the session refuses to run
#   in stays as it was, and --fresh deletes no folder outside the build
#   tree;
# - with ZORV_WINEARCH=win64 the stand-ins go into the WoW64 prefix.
# Runs in the test run's WoW64 session (whose prefix the last case uses);
# the other prefixes are scratch ones of its own.
#
#   test_standin_tool.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "${1:?source dir}" && pwd)
build=$(cd "${2:?build dir}" && pwd)
export ZORV_BUILD=$build
session=$src/tools/wine-session.sh
standin=$src/tools/ide-standin.sh
lasting=$build/wine/standin-tool-lasting
own=$build/wine/standin-tool-own
outside=$(mktemp -d /tmp/zorv-standin-tool.XXXXXX)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }
cleanup() {
  for p in "$lasting" "$own"; do ZORV_WINEARCH=win32 ZORV_PREFIX=$p "$session" stop "$build" >/dev/null 2>&1 || true; done
  rm -rf "$lasting" "$own" "$outside"
}
trap cleanup EXIT
cleanup
mkdir -p "$outside"
borland() { echo "$1/drive_c/Program Files/Borland"; }
installed() { sed -n 's/^\([A-Za-z0-9]*\): installed in .*/\1/p' "$1" | sort | tr '\n' ' '; }

# ---- "all" and a lasting prefix, 32-bit --------------------------------------
export ZORV_WINEARCH=win32 ZORV_PREFIX=$lasting
"$standin" install all >"$build/wine/standin-tool.log" 2>&1 || { cat "$build/wine/standin-tool.log"; exit 1; }
got=$(installed "$build/wine/standin-tool.log")
want="CBuilder4 CBuilder5 CBuilder6 Delphi3 Delphi4 Delphi5 Delphi6 "
[ "$got" = "$want" ] && [ ! -e "$(borland "$lasting")/CBuilder3" ] &&
  ok "install all installs the seven IDEs that the product offers" || fail "install all installed: $got"
"$standin" install CBuilder3 >"$build/wine/standin-tool.log" 2>&1 || true
[ "$(installed "$build/wine/standin-tool.log")" = "CBuilder3 " ] && [ -d "$(borland "$lasting")/CBuilder3" ] &&
  ok "install CBuilder3 installs it" || fail "install CBuilder3: $(cat "$build/wine/standin-tool.log")"

"$session" start "$build" && "$session" stop "$build"
[ -d "$(borland "$lasting")/Delphi5" ] && ok "a later start keeps the prefix that ide-standin.sh made" ||
  fail "a later start deleted the prefix that ide-standin.sh made"
"$session" start --fresh "$build" && "$session" stop "$build"
[ -d "$lasting/drive_c" ] && [ ! -e "$(borland "$lasting")" ] && ok "start --fresh makes the prefix anew" ||
  fail "start --fresh did not make the prefix anew"
touch "$lasting/drive_c/left-by-the-last-session"
"$session" start "$build" && "$session" stop "$build"
[ ! -e "$lasting/drive_c/left-by-the-last-session" ] && ok "a start makes the prefix that a start made anew" ||
  fail "a start kept the prefix that a start made"

# ---- A prefix of the user's ----------------------------------------------------
# a copy of the template, without the session's mark, with a drive Z:
cp -al "$build/wine/template-null" "$own" # links: nothing runs in it
rm -f "$own/.zorv-ready"
ln -s / "$own/dosdevices/z:"
touch "$own/drive_c/the-users-file"
status=0
ZORV_PREFIX=$own "$session" start "$build" >"$build/wine/standin-tool.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ -f "$own/drive_c/the-users-file" ] && [ -L "$own/dosdevices/z:" ] &&
  ok "start refuses a user's prefix with a drive Z: and leaves it as it was" ||
  fail "start on a user's prefix: status $status, $(ls "$own/drive_c" 2>&1)"
ZORV_PREFIX=$own "$session" stop "$build" >/dev/null 2>&1 || true
touch "$outside/system.reg"
status=0
ZORV_PREFIX=$outside "$session" start --fresh "$build" >"$build/wine/standin-tool.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ -f "$outside/system.reg" ] && ok "start --fresh deletes nothing outside the build tree" ||
  fail "start --fresh outside the build tree: status $status"

# ---- ZORV_WINEARCH=win64: the WoW64 session's own prefix -----------------------
unset ZORV_PREFIX
export ZORV_WINEARCH=win64
win64=$build/wine/prefix-win64
"$standin" install Delphi5 >"$build/wine/standin-tool.log" 2>&1 || true
[ -d "$win64/drive_c/windows/syswow64" ] && [ -d "$(borland "$win64")/Delphi5" ] &&
  ok "with ZORV_WINEARCH=win64 the stand-in goes into the WoW64 prefix" ||
  fail "with ZORV_WINEARCH=win64: $(cat "$build/wine/standin-tool.log")"
"$standin" remove Delphi5 >/dev/null 2>&1 || true
[ ! -e "$(borland "$win64")/Delphi5" ] || fail "the stand-in in the WoW64 prefix was not removed"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
