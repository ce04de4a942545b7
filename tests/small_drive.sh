#!/usr/bin/env bash
# The small drive of the full-disk tests: a size-limited tmpfs mounted inside
# the build tree and linked as a drive letter of the run's Wine prefix.
#
#   small_drive.sh mount BUILD_DIR LETTER SIZE    e.g. mount build q 1m
#   small_drive.sh unmount BUILD_DIR LETTER
#
# Mounting needs the right to mount file systems (root, in a container that
# allows it). Where that is missing the script says so and ends with 0: the
# tests that need the drive find no drive and skip with a message. The mount
# point and the drive's link lie inside the build tree, so the sandbox of the
# prefix holds: nothing leads out of the build tree. Only what this script
# made is taken away again: the link when it leads to the mount point, the
# mount when it is this script's tmpfs.
set -euo pipefail

cmd=${1:?usage: small_drive.sh mount|unmount BUILD_DIR LETTER [SIZE]}
build=$(cd "${2:?build dir}" && pwd -P)
letter=$(printf '%s' "${3:?drive letter}" | tr 'A-Z' 'a-z')
case $letter in
  [d-y]) ;;
  *) echo "small_drive.sh: the letter must be one of d..y, not $letter" >&2; exit 2 ;;
esac
prefix=${ZORV_PREFIX:-$build/wine/prefix}
point=$build/small-drive
link=$prefix/dosdevices/$letter:
source_name=zorv-small-drive

ours_mounted() {
  [ "$(findmnt -n -o SOURCE --mountpoint "$point" 2>/dev/null)" = "$source_name" ]
}

unmount() {
  if [ -L "$link" ] && [ "$(readlink "$link")" = "$point" ]; then rm -f "$link"; fi
  if ours_mounted; then umount "$point"; fi
  if [ -d "$point" ] && ! mountpoint -q "$point"; then rmdir "$point" 2>/dev/null || true; fi
}

case $cmd in
  mount)
    size=${4:?size}
    [ -d "$prefix/dosdevices" ] || { echo "small_drive.sh: no prefix at $prefix" >&2; exit 1; }
    if [ -e "$link" ] || [ -L "$link" ]; then
      if [ "$(readlink "$link")" != "$point" ]; then
        echo "small_drive.sh: drive $letter: is taken in $prefix; no small drive" >&2
        exit 0
      fi
    fi
    unmount
    mkdir -p "$point"
    if ! mount -t tmpfs -o "size=$size,mode=0755" "$source_name" "$point" 2>"$build/small-drive.err"; then
      echo "small_drive.sh: cannot mount a tmpfs at $point ($(cat "$build/small-drive.err")); the full-disk tests skip"
      rmdir "$point" 2>/dev/null || true
      exit 0
    fi
    rm -f "$build/small-drive.err"
    ln -sfn "$point" "$link"
    echo "small_drive.sh: drive $letter: is a tmpfs of $size at $point"
    ;;
  unmount) unmount ;;
  *) echo "small_drive.sh: unknown command $cmd" >&2; exit 2 ;;
esac
