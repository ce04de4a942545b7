#!/usr/bin/env bash
# The release tools on the build machine, with throw-away certificates made
# here:
# - tools/release.sh checks its signing inputs before it builds or deletes
#   anything: each input it refuses ends it with its reason, and the output
#   and build folders are as they were;
# - tools/verify-release.sh passes the signed release that release.sh makes,
#   and fails, each with its reason, a release with a flipped byte, one
#   whose embedded uninstaller is not signed, one whose qnwZorv.dll is not
#   signed, the release checked against another certificate, and an
#   unsigned release when a certificate is given.
# The release and verify-release.sh's rebuild are both made from one
# snapshot of the source tree as it is (a commit of its own in a scratch
# repository), so that uncommitted changes count on both sides.
#
#   test_release.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "${1:?source dir}" && pwd)
build=$(cd "${2:?build dir}" && pwd)
work=$build/release-test
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

rm -rf "$work"
mkdir -p "$work/keys"
# The snapshot: the tree's files that git would take (the whole tree but
# the build folders where it is no git work tree).
snap=$work/src
mkdir -p "$snap"
if [ "$(git -C "$src" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$src" && pwd -P)" ]; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
    tar -x -C "$snap"
else
  tar -C "$src" --exclude=./build --exclude='./build-*' --exclude=./dist -cf - . | tar -x -C "$snap"
fi
git -C "$snap" init -q
git -C "$snap" add -A
git -C "$snap" -c user.name=test -c user.email=test@example.invalid commit -q -m snapshot

# Throw-away certificates: A signs the release, B is another one.
for name in a b; do
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/keys/$name-key.pem" -out "$work/keys/$name.pem" \
    -days 2 -subj "/CN=Zorvane throw-away test certificate $name" 2>/dev/null
done
printf 'throw-away' >"$work/keys/password"
printf 'wrong' >"$work/keys/wrong-password"
openssl pkcs12 -export -inkey "$work/keys/a-key.pem" -in "$work/keys/a.pem" -out "$work/keys/a.p12" \
  -passout "file:$work/keys/password" 2>/dev/null
cp "$work/keys/a.pem" "$work/keys/a-key.pem" "$snap/"

# ---- release.sh refuses bad inputs before it builds or deletes -------------
refused_out=$work/refused-out
refused_build=$work/refused-build
# One case: what is wrong, what release.sh must say, its options.
refuses() {
  local what=$1 reason=$2 status=0
  shift 2
  rm -rf "$refused_out" "$refused_build"
  mkdir -p "$refused_out" "$refused_build"
  echo "an earlier release" >"$refused_out/pkgsetup.exe"
  echo "an earlier build" >"$refused_build/CMakeCache.txt"
  "$snap/tools/release.sh" "$@" --out "$refused_out" --build "$refused_build" >"$work/refused.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    fail "release.sh with $what: made a release"
  elif ! grep -q "$reason" "$work/refused.log"; then
    fail "release.sh with $what: refused without saying \"$reason\": $(cat "$work/refused.log")"
  elif [ "$(cat "$refused_out/pkgsetup.exe")" != "an earlier release" ] || [ ! -f "$refused_build/CMakeCache.txt" ] ||
    [ -e "$refused_build/build.log" ]; then
    fail "release.sh with $what: refused after it had built or deleted"
  else
    ok "release.sh refuses $what before it builds: $(grep -m 1 "$reason" "$work/refused.log")"
  fi
}
keys=$work/keys
refuses "a key file in the source tree" "is in the source tree" --cert "$snap/a.pem" --key "$snap/a-key.pem"
refuses "a certificate without its key" "names no key" --cert "$keys/a.pem"
refuses "a key without its certificate" "names no certificate" --key "$keys/a-key.pem"
refuses "a file that is not there" "cannot read" --pkcs12 "$keys/missing.p12"
refuses "a wrong password" "do not sign" --pkcs12 "$keys/a.p12" --password-file "$keys/wrong-password"
refuses "a key that is not the certificate's" "do not sign" --cert "$keys/a.pem" --key "$keys/b-key.pem"

# ---- A signed release, and verify-release.sh on it and on broken ones ------
dist=$work/dist
"$snap/tools/release.sh" --pkcs12 "$work/keys/a.p12" --password-file "$work/keys/password" \
  --out "$dist" --build "$work/build" >"$work/release.log" 2>&1 || { cat "$work/release.log"; exit 1; }
unstamped=$(grep "no time stamp on the signatures of" "$work/release.log" || true)
case $unstamped in
  *unqnw.exe*qnwZorv.dll*pkgsetup.exe* | *qnwZorv.dll*unqnw.exe*pkgsetup.exe*)
    ok "release.sh says that the release has no time stamp: $unstamped" ;;
  *) fail "release.sh does not say that the release has no time stamp: $(cat "$work/release.log")" ;;
esac

# The signed payload as the release embeds it, and the build's unsigned one.
mkdir -p "$work/signed" "$work/unsigned"
for name in unqnw.exe qnwZorv.dll; do
  cp "$work/build/resources/payload/$name" "$work/signed/"
  cp "$work/build/bin/$name" "$work/unsigned/"
done
# A release made like the real one but with the payload files of FOLDER
# (ZORV_SIGNED_PAYLOAD_DIR), in the release's build tree, then signed.
release_with() { # $1: payload folder, $2: output file
  cmake -S "$snap" -B "$work/build" -DZORV_SIGN_PAYLOAD=OFF -DZORV_SIGNED_PAYLOAD_DIR="$1" >"$work/mixed.log" 2>&1 &&
    cmake --build "$work/build" --target pkgsetup >>"$work/mixed.log" 2>&1 || { cat "$work/mixed.log"; exit 1; }
  cp "$work/build/bin/pkgsetup.exe" "$2"
  ZORV_SIGN_PKCS12=$work/keys/a.p12 ZORV_SIGN_PASSWORD_FILE=$work/keys/password \
    "$snap/tools/sign.sh" "$2" "Zorvane component setup" >/dev/null
}

cases=(
  # what | release | certificate | exit code | failures | what the output must say
  "the signed release|$dist/pkgsetup.exe|a.pem|0|0|The signed release is the rebuild with its signatures added"
  "a flipped byte|$work/flipped.exe|a.pem|1|1|flipped.exe does not match its signature"
  # every signature of the release fails against another certificate
  "another certificate|$dist/pkgsetup.exe|b.pem|1|3|pkgsetup.exe: its signature does not verify against $work/keys/b.pem"
  "an unsigned uninstaller|$work/unsigned-uninstaller.exe|a.pem|1|1|unqnw.exe (payload resource 19) is not signed"
  "an unsigned qnwZorv.dll|$work/unsigned-dll.exe|a.pem|1|1|qnwZorv.dll (payload resource 5) is not signed"
  "an unsigned release, a certificate given|$work/unsigned.exe|a.pem|1|1|unsigned.exe is not signed"
)
# The signed release run first: the broken ones are made in its build tree.
python3 - "$dist/pkgsetup.exe" "$work/flipped.exe" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[0x1000] ^= 0x01  # in the code section, outside the payload
open(sys.argv[2], "wb").write(data)
EOF
for row in "${cases[@]}"; do
  IFS='|' read -r what release cert expected failed says <<<"$row"
  case $what in
    "an unsigned uninstaller")
      mkdir -p "$work/p1" && cp "$work/unsigned/unqnw.exe" "$work/signed/qnwZorv.dll" "$work/p1/"
      release_with "$work/p1" "$release" ;;
    "an unsigned qnwZorv.dll")
      mkdir -p "$work/p2" && cp "$work/signed/unqnw.exe" "$work/unsigned/qnwZorv.dll" "$work/p2/"
      release_with "$work/p2" "$release" ;;
    "an unsigned release, a certificate given")
      cp "$build/bin/pkgsetup.exe" "$release" ;;
  esac
  status=0
  (cd "$snap" && tools/verify-release.sh --cert "$work/keys/$cert" "$release") >"$work/verify.log" 2>&1 || status=$?
  if [ "$status" -ne "$expected" ]; then
    fail "verify-release.sh on $what: exit code $status, not $expected: $(tail -n 5 "$work/verify.log")"
  elif ! grep -qF "$says" "$work/verify.log"; then
    fail "verify-release.sh on $what: does not say \"$says\": $(cat "$work/verify.log")"
  elif [ "$(grep -c '^FAILED: ' "$work/verify.log" || true)" -ne "$failed" ]; then
    fail "verify-release.sh on $what: not $failed failures: $(cat "$work/verify.log")"
  else
    ok "verify-release.sh on $what: $status, $(grep -m 1 -F "$says" "$work/verify.log")"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
rm -rf "$work"
