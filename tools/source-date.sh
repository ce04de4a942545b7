#!/bin/sh
# Runs a command (a link, a strip) with SOURCE_DATE_EPOCH set, which GNU ld
# and objcopy write as the program header's time stamp instead of the time
# of the build: the caller's value if it has one, else the time of the
# source tree's commit, so that every build of one commit stamps the same
# time. The commit's time is read from git (also in a clone that belongs to
# another user, which git itself would refuse to read), else from
# tools/commit-time.txt, where `git archive` writes it. Where neither has
# it, nothing is run: the build stops and says to set SOURCE_DATE_EPOCH.
#   source-date.sh SOURCE_DIR COMMAND...
src=$1
shift

fail() {
  echo "source-date.sh: $*" >&2
  exit 1
}

# The commit's time from git, when SOURCE_DIR is the top of a work tree of
# its own (not a folder inside some other repository). safe.directory names
# this one tree for this one read: the build runs this tree's own scripts
# anyway, whoever owns it.
from_git() {
  command -v git >/dev/null 2>&1 || return 1
  top=$(git -c safe.directory="$real" -C "$src" rev-parse --show-toplevel 2>/dev/null) || return 1
  [ "$(cd "$top" && pwd -P)" = "$real" ] || return 1
  git -c safe.directory="$real" -C "$src" log -1 --format=%ct 2>/dev/null
}

# The time that `git archive` wrote into the export (export-subst in
# .gitattributes); a work tree's copy holds the placeholder instead.
from_export() {
  sed -n 's/^\([0-9][0-9]*\)$/\1/p' "$src/tools/commit-time.txt" 2>/dev/null
}

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  case $SOURCE_DATE_EPOCH in
    *[!0-9]*) fail "SOURCE_DATE_EPOCH must be seconds since 1970, not \"$SOURCE_DATE_EPOCH\"" ;;
  esac
else
  real=$(cd "$src" && pwd -P) || fail "cannot enter $src"
  SOURCE_DATE_EPOCH=$(from_git) || SOURCE_DATE_EPOCH=
  [ -n "$SOURCE_DATE_EPOCH" ] || SOURCE_DATE_EPOCH=$(from_export)
  [ -n "$SOURCE_DATE_EPOCH" ] || fail "cannot read the commit's time of $src (neither a git work tree of its own nor a git archive export): set SOURCE_DATE_EPOCH to it, e.g. SOURCE_DATE_EPOCH=\$(git log -1 --format=%ct COMMIT), so that the programs carry the time stamp of every other build of that commit"
fi
export SOURCE_DATE_EPOCH
exec "$@"
