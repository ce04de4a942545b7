#!/bin/sh
# Runs a link command with SOURCE_DATE_EPOCH set, which GNU ld writes as the
# program header's time stamp instead of the time of the link: the caller's
# value if it has one, else the time of the source tree's commit, else 0
# (a tree without git history). Every build of one commit then stamps the
# same time.
#   source-date.sh SOURCE_DIR COMMAND...
src=$1
shift
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=
  [ -n "$SOURCE_DATE_EPOCH" ] || SOURCE_DATE_EPOCH=0
fi
export SOURCE_DATE_EPOCH
exec "$@"
