#!/usr/bin/env bash
# The test sandbox fails closed: tools/wine-session.sh refuses to start a
# session from a template that has a drive Z: or a symbolic link under
# drive_c leading out of the build tree, and ends start with an error when
# one of its steps fails; a clean template, or one whose links stay inside
# the build tree, starts. Everything runs in a scratch build tree of its
# own, with a template of its own, so that the run's session is not
# touched.
#
#   test_sandbox.sh SESSION_SCRIPT BUILD_DIR
set -euo pipefail
session=${1:?wine-session.sh}
build=$(cd "${2:?build dir}" && pwd -P)
scratch=$build/sandbox-test
unset ZORV_GRAPHICS ZORV_WINEARCH
export ZORV_PREFIX=$scratch/wine/prefix

cleanup() {
  "$session" stop "$scratch" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/wine"
cp "$build/bin/keeper.exe" "$scratch/bin/"
template=$scratch/wine/template-null

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The template as the script makes it: no drive Z:, no link under drive_c
# (Wine links the user folders and, deeper, the Templates folder to $HOME).
"$session" template "$scratch"
[ ! -e "$template/dosdevices/z:" ] && [ ! -L "$template/dosdevices/z:" ] || fail "the template has a drive Z:"
left=$(find "$template/drive_c" -type l)
[ -z "$left" ] || fail "the template has links under drive_c: $left"
if [ "$failures" -eq 0 ]; then echo "ok: the template"; fi

user_dir=$(dirname "$(find "$template/drive_c/users" -mindepth 2 -maxdepth 2 -name AppData -print -quit)")

# What the prefix must never hold once a start was refused.
escapes() {
  [ -e "$ZORV_PREFIX/dosdevices/z:" ] || [ -L "$ZORV_PREFIX/dosdevices/z:" ] && return 0
  local link
  while IFS= read -r -d '' link; do
    case $(realpath -m -- "$link") in "$scratch"|"$scratch"/*) ;; *) return 0 ;; esac
  done < <(find "$ZORV_PREFIX/drive_c" -type l -print0 2>/dev/null)
  return 1
}

# starts: the session starts and stops again.
# refuses TEXT: start fails, says TEXT, and nothing runs in a prefix that
# leads out of the build tree.
expect() { # $1: case, $2: starts|refuses, $3: text of the refusal
  local out status before=$failures
  set +e
  out=$("$session" start "$scratch" 2>&1)
  status=$?
  set -e
  if [ "$2" = starts ]; then
    [ "$status" -eq 0 ] || fail "$1: did not start: $out"
  else
    if [ "$status" -eq 0 ]; then
      fail "$1: started"
    elif [ "${out#*"$3"}" = "$out" ]; then
      fail "$1: refused without saying \"$3\": $out"
    fi
    [ ! -f "$scratch/wine/keeper-prefix.pid" ] || fail "$1: the keeper runs"
    ! escapes || fail "$1: the prefix leads out of the build tree"
  fi
  "$session" stop "$scratch" >/dev/null 2>&1
  if [ "$failures" -eq "$before" ]; then echo "ok: $1"; fi
}

# Each case plants something in the template, expects, and takes it away.
expect "a clean template" starts

ln -s / "$template/dosdevices/z:"
expect "drive Z: on /" refuses "has a drive Z:"
rm "$template/dosdevices/z:"

ln -s "$scratch/nothing" "$template/dosdevices/z:"
expect "drive Z: leading nowhere" refuses "has a drive Z:"
rm "$template/dosdevices/z:"

links=(
  "$user_dir/AppData/Roaming/Microsoft/Windows/Templates|$HOME"
  "$user_dir/Desktop|/"
  "$template/drive_c/ztest/a/b/deep|/tmp"
  "$template/drive_c/up|../../../../../../../../../../../.."
)
for entry in "${links[@]}"; do
  link=${entry%%|*}
  target=${entry#*|}
  if [ -e "$link" ]; then mv "$link" "$link.kept"; fi
  mkdir -p "$(dirname "$link")"
  ln -s "$target" "$link"
  expect "${link#"$template"/} -> $target" refuses "leads out of the build tree"
  rm "$link"
  if [ -e "$link.kept" ]; then mv "$link.kept" "$link"; fi
done
rm -rf "$template/drive_c/ztest"

# A link that stays inside the build tree is no escape.
ln -s "$scratch/bin" "$template/drive_c/build"
expect "a link into the build tree" starts
rm "$template/drive_c/build"

# A step that fails: the prefix cannot be made where a file is in the way.
touch "$scratch/file"
ZORV_PREFIX=$scratch/file/prefix expect "a prefix that cannot be made" refuses "did not start"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
