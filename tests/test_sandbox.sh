#!/usr/bin/env bash
# The test sandbox fails closed: tools/wine-session.sh refuses to start a
# session from a template that has a drive Z:, another drive letter or a
# symbolic link under drive_c leading out of the build tree, and ends start
# with an error when one of its steps fails or its keeper does not run; a
# clean template, or one whose drives and links stay inside the build tree,
# starts. And build/wine-run started outside the prefix's drives starts its
# program without Wine's warning about the working directory. Everything runs in a scratch build tree of its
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

# Whether a path, its links followed, lies inside the scratch build tree.
inside() {
  case $(realpath -m -- "$1") in "$scratch" | "$scratch"/*) return 0 ;; esac
  return 1
}

# The drive letters of a prefix that lead out of the scratch tree; drive Z:
# even where it does not.
outside_drives() { # $1: prefix
  local drive
  for drive in "$1"/dosdevices/[a-zA-Z]:; do
    [ -e "$drive" ] || [ -L "$drive" ] || continue
    case ${drive##*/} in z: | Z:) echo "$drive"; continue ;; esac
    inside "$drive" || echo "$drive"
  done
}

# The template as the script makes it: no drive Z: nor any other drive
# letter out of the build tree, no link under drive_c (Wine links the user
# folders and, deeper, the Templates folder to $HOME).
"$session" template "$scratch"
left=$(outside_drives "$template")
[ -z "$left" ] || fail "the template has drives out of the build tree: $left"
left=$(find "$template/drive_c" -type l)
[ -z "$left" ] || fail "the template has links under drive_c: $left"
if [ "$failures" -eq 0 ]; then echo "ok: the template"; fi

user_dir=$(dirname "$(find "$template/drive_c/users" -mindepth 2 -maxdepth 2 -name AppData -print -quit)")

# What the prefix must never hold once a start was refused.
escapes() {
  [ -z "$(outside_drives "$ZORV_PREFIX")" ] || return 0
  local link
  while IFS= read -r -d '' link; do
    inside "$link" || return 0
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

# Every other drive letter is checked too, C: among them.
drives=(
  "d:|/"
  "y:|$HOME"
  "Q:|/tmp"
  "e:|$scratch/../.."
  "c:|/"
)
for entry in "${drives[@]}"; do
  drive=$template/dosdevices/${entry%%|*}
  target=${entry#*|}
  if [ -e "$drive" ] || [ -L "$drive" ]; then mv "$drive" "$drive.kept"; fi
  ln -s "$target" "$drive"
  expect "drive ${entry%%|*} -> $target" refuses "leads out of the build tree"
  rm "$drive"
  if [ -e "$drive.kept" ] || [ -L "$drive.kept" ]; then mv "$drive.kept" "$drive"; fi
done

# A drive letter that stays inside the build tree is no escape.
ln -s "$scratch/bin" "$template/dosdevices/e:"
expect "a drive into the build tree" starts
rm "$template/dosdevices/e:"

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

# build/wine-run started outside every drive of the prefix (the scratch
# tree is drive T:, the build tree around it is on none): no warning from
# Wine, the program in the Windows folder, a relative path to it found.
"$session" start "$scratch"
cp "$template/drive_c/windows/system32/hostname.exe" "$scratch/bin/"
before=$failures
out=$(cd "$build" && "$build/wine-run" cmd /c cd 2>&1) || fail "wine-run outside the drives: cmd failed: $out"
[ "${out%$'\r'}" = 'C:\windows' ] || fail "wine-run outside the drives: started in \"$out\""
out=$(cd "$build" && "$build/wine-run" "${scratch#"$build"/}/bin/hostname.exe" 2>&1) ||
  fail "wine-run outside the drives: a relative program path was not found: $out"
case $out in *"could not open"*) fail "wine-run outside the drives: Wine warned: $out" ;; esac
"$session" stop "$scratch" >/dev/null 2>&1
rm "$scratch/bin/hostname.exe"
if [ "$failures" -eq "$before" ]; then echo "ok: wine-run outside the prefix's drives"; fi

# A step that fails: the prefix cannot be made where a file is in the way.
touch "$scratch/file"
ZORV_PREFIX=$scratch/file/prefix expect "a prefix that cannot be made" refuses "did not start"

# A keeper that does not run: one that cannot be loaded, and one that ends
# at once (Wine's own hostname program, which prints a name and returns).
cp "$scratch/bin/keeper.exe" "$scratch/keeper.exe"
echo "no program" >"$scratch/bin/keeper.exe"
expect "a keeper that cannot be loaded" refuses "the keeper ended"
cp "$template/drive_c/windows/system32/hostname.exe" "$scratch/bin/keeper.exe"
expect "a keeper that ends at once" refuses "the keeper ended"
cp "$scratch/keeper.exe" "$scratch/bin/keeper.exe"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
