#!/usr/bin/env bash
# A signed release works: with a throw-away certificate made here,
# tools/release.sh signs the uninstaller and qnwZorv.dll before they are
# embedded and then pkgsetup.exe. Every signature verifies (the embedded
# files' as they are embedded and as the installation writes them); the
# signed pkgsetup.exe, run in the test run's Wine session, writes with /X
# the files of the unsigned build but for the signed DLL, installs silently
# beside a stand-in Delphi 5 and is removed again by its signed
# uninstaller; its version resource is the unsigned build's; leaving out the
# signatures, the signed programs are the unsigned ones. The PEM form of a
# certificate signs too.
#
#   test_signing.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "${1:?source dir}" && pwd)
build=$(cd "${2:?build dir}" && pwd)
work=$build/signing
pe() { python3 "$src/tools/pe.py" "$@"; }
run() { (cd "$build" && "$build/wine-run" "$@"); }  # drive T: is the build tree
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

rm -rf "$work"
mkdir -p "$work"
# A throw-away certificate and key, in the build tree only.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 2 \
  -subj "/CN=Zorvane throw-away test certificate" 2>/dev/null
printf 'throw-away' >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
  -passout "file:$work/password" 2>/dev/null

# No time-stamp server can be reached here: the release is signed without one.
"$src/tools/release.sh" --pkcs12 "$work/cert.p12" --password-file "$work/password" \
  --timestamp http://127.0.0.1:9/unreachable --out "$work/dist" --build "$work/build" >"$work/release.log" 2>&1 ||
  { cat "$work/release.log"; exit 1; }
signed=$work/dist/pkgsetup.exe
verify() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }
verify "$signed" && ok "pkgsetup.exe's signature" || fail "pkgsetup.exe's signature: $(tail -n 3 "$work/verify.log")"
(cd "$work/dist" && sha256sum -c --quiet SHA256SUMS) && ok "SHA256SUMS" || fail "SHA256SUMS"
python3 "$src/tools/winget-manifest.py" check "$work/dist/Quorvelworks.Zorvane.installer.yaml" >/dev/null &&
  grep -qi "InstallerSha256: \"$(cut -d' ' -f1 "$work/dist/SHA256SUMS")\"" "$work/dist/Quorvelworks.Zorvane.installer.yaml" &&
  ok "the manifest names the release's hash" || fail "the manifest"

# /X of the signed and of the unsigned program: the same files, but that
# the signed one's qnwZorv.dll is the build's plus a signature.
for kind in signed unsigned; do
  mkdir -p "$work/x-$kind"
  program=$signed
  [ $kind = unsigned ] && program=$build/bin/pkgsetup.exe
  (cd "$work/x-$kind" && "$build/wine-run" "$program" /X) >"$work/x-$kind.log" 2>&1 || fail "/X of the $kind program"
done
dll=Source/qnwZorv.dll
diff -r -x qnwZorv.dll "$work/x-signed" "$work/x-unsigned" >/dev/null && [ -f "$work/x-signed/readme.txt" ] &&
  ok "/X writes the same files" || fail "/X writes other files"
verify "$work/x-signed/$dll" && ok "the DLL that /X writes is signed" ||
  fail "the DLL that /X writes: $(tail -n 3 "$work/verify.log")"
pe unsigned-equal "$work/x-signed/$dll" "$work/x-unsigned/$dll" >/dev/null &&
  ok "the DLL is the build's qnwZorv.dll signed" || fail "the DLL is not the build's qnwZorv.dll signed"
# /X writes the payload files, not the uninstaller (an installation writes
# it): resource 19 is read from the program file itself.
pe resource "$signed" ZORVANE 19 "$work/unqnw-embedded.exe"
verify "$work/unqnw-embedded.exe" && ok "the embedded uninstaller's signature" ||
  fail "the embedded uninstaller's signature: $(tail -n 3 "$work/verify.log")"
# (against the release tree's own build: build/bin/unqnw.exe, linked at an earlier
# commit and not since, may carry that commit's time stamp)
pe unsigned-equal "$work/unqnw-embedded.exe" "$work/build/bin/unqnw.exe" >/dev/null &&
  ok "the embedded uninstaller is unqnw.exe signed" || fail "the embedded uninstaller is not unqnw.exe signed"

# The version resource, as the unsigned build has it.
pe resource "$signed" 16 1 "$work/version-signed"
pe resource "$build/bin/pkgsetup.exe" 16 1 "$work/version-unsigned"
cmp -s "$work/version-signed" "$work/version-unsigned" && ok "the version resource" || fail "the version resource"

# A silent installation beside a stand-in Delphi 5, and its removal.
target='C:\zsigned'
target_unix=$build/wine/prefix/drive_c/zsigned
run "$build/bin/ide-standin.exe" install Delphi5 >"$work/standin.log" 2>&1 || fail "the stand-in Delphi 5"
status=0
run "$signed" /SILENT "/DIR=$target" >"$work/install.log" 2>&1 || status=$?
[ "$status" -eq 0 ] && [ -f "$target_unix/uninst.log" ] && ok "the silent installation" ||
  fail "the silent installation ended with $status"
verify "$target_unix/unqnw.exe" && ok "the installed uninstaller is signed" || fail "the installed uninstaller's signature"
verify "$target_unix/$dll" && ok "the installed qnwZorv.dll is signed" || fail "the installed qnwZorv.dll's signature"
status=0
run "$target\\unqnw.exe" /SILENT "$target\\uninst.log" >"$work/remove.log" 2>&1 || status=$?
left=$( (cd "$target_unix" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ') || true)
# the uninstaller goes with its folder
[ "$status" -eq 0 ] && [ ! -e "$target_unix" ] && ok "the silent removal" ||
  fail "the silent removal ended with $status and left: $left"
run "$build/bin/ide-standin.exe" remove Delphi5 >>"$work/standin.log" 2>&1 || true
rm -rf "$target_unix"
# and Delphi 5's package, built into the system folder, which the session's
# other tests find gone
rm -f "$build/wine/prefix/drive_c/windows/system32/zorv50.bpl"

# Leaving out the signatures, a signed release is its rebuild
# (tools/verify-release.sh does this from a fresh clone).
pe unsigned-equal "$signed" "$work/build/bin/pkgsetup.exe" >/dev/null && ok "leaving out its signature, the release is the build" ||
  fail "leaving out its signature, the release is not the build"

# The PEM form: certificate and key files.
cp "$build/bin/unqnw.exe" "$work/pem.exe"
ZORV_SIGN_CERT=$work/cert.pem ZORV_SIGN_KEY=$work/key.pem "$src/tools/sign.sh" "$work/pem.exe" "Zorvane test" >/dev/null &&
  verify "$work/pem.exe" && ok "a PEM certificate and key" || fail "a PEM certificate and key"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
rm -rf "$work"
