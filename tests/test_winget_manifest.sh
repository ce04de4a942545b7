#!/usr/bin/env bash
# The winget manifest against winget's published schema for its
# ManifestVersion (packaging/winget/schema), through the project's own
# check (tools/winget-manifest.py): the sample manifest and the release's
# copy with a hash of digits alone (which YAML reads as a number unless it
# is quoted) pass; the sample without one of its ReturnResponse lines, which
# winget's schema requires for every expected return code, fails, naming
# it.
#
#   test_winget_manifest.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "${1:?source dir}" && pwd)
work=$(cd "${2:?build dir}" && pwd)/winget-test
manifest=$src/packaging/winget/Quorvelworks.Zorvane.installer.yaml
tool() { python3 "$src/tools/winget-manifest.py" "$@"; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work"
mkdir -p "$work"

# The sample without its first ReturnResponse line.
sed '0,/^ *ReturnResponse:/{/^ *ReturnResponse:/d}' "$manifest" >"$work/no-return-response.installer.yaml"
cmp -s "$manifest" "$work/no-return-response.installer.yaml" && fail "the sample has no ReturnResponse to leave out"

# One case: what, the exit code, what the check must say, the tool's arguments.
expect() {
  local what=$1 expected=$2 says=$3 out status=0
  shift 3
  out=$(tool "$@" 2>&1) || status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "$what: exit code $status, not $expected: $out"
  elif [ "${out#*"$says"}" = "$out" ]; then
    fail "$what: does not say \"$says\": $out"
  else
    echo "ok: $what: $out"
  fi
}
digits=1234567890123456789012345678901234567890123456789012345678901234
expect "the sample manifest" 0 "valid against manifest.installer.1.6.0.json" check "$manifest"
expect "the release's copy, a hash of digits" 0 "valid against" fill "$manifest" $digits "$work/digits.installer.yaml"
expect "a return code without its ReturnResponse" 1 "ExpectedReturnCodes/0: 'ReturnResponse' is a required property" \
  check "$work/no-return-response.installer.yaml"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
rm -rf "$work"
