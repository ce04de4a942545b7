#!/usr/bin/env bash
# Signs one program file in place with an Authenticode signature
# (osslsigncode, SHA-256), or checks the signing inputs without signing.
#
#   sign.sh FILE DESCRIPTION
#   sign.sh --check
#
# The certificate and its key come from the environment, never from the
# repository: a file inside the source tree that git would not ignore (one
# that could be committed) is refused; the build tree is ignored.
#   ZORV_SIGN_PKCS12           a PKCS#12 file (.p12, .pfx): certificate and key
#   ZORV_SIGN_CERT, ZORV_SIGN_KEY
#                              or a certificate (chain) and its private key,
#                              PEM or DER
#   ZORV_SIGN_PASSWORD_FILE    a file that holds the key's password, or
#   ZORV_SIGN_PASSWORD         the password itself; it reaches osslsigncode
#                              through a private temporary file, never on a
#                              command line
#   ZORV_SIGN_TIMESTAMP_URL    an RFC 3161 time-stamp server (optional); when
#                              it cannot be reached the file is signed
#                              without a time stamp, and a warning says so
#   ZORV_SIGN_REPORT           a file to which each signing adds a line,
#                              "time-stamped FILE" or "not time-stamped FILE"
#
# --check refuses what the signing would refuse (a file in the tree, one
# that cannot be read, a certificate without its key) and then signs a
# minimal program of its own (tools/pe.py trial) with these inputs, so that
# a wrong password or a key that is not the certificate's fails here.
set -euo pipefail
usage="usage: sign.sh FILE DESCRIPTION | sign.sh --check"
file=${1:?$usage}
root=$(cd "$(dirname "$0")/.." && pwd -P)

fail() {
  echo "sign.sh: $*" >&2
  exit 1
}

# Whether a file lies in the source tree where git would take it.
committable() {
  local real
  real=$(realpath -m -- "$1")
  [ "${real#"$root"/}" != "$real" ] && ! git -C "$root" check-ignore -q -- "$real" 2>/dev/null
}
# A signing input: outside the tree's committable files, and readable.
input_file() { # $1: the variable that names it
  local path=${!1}
  if committable "$path"; then
    fail "$path ($1) is in the source tree, where it could be committed; keep certificates, keys and passwords out of it"
  fi
  [ -f "$path" ] && [ -r "$path" ] || fail "cannot read $path ($1)"
}

command -v osslsigncode >/dev/null || fail "osslsigncode is missing (tools/deps.sh)"
credentials=()
if [ -n "${ZORV_SIGN_PKCS12:-}" ]; then
  [ -z "${ZORV_SIGN_CERT:-}${ZORV_SIGN_KEY:-}" ] ||
    fail "set ZORV_SIGN_PKCS12, or ZORV_SIGN_CERT and ZORV_SIGN_KEY, not both"
  input_file ZORV_SIGN_PKCS12
  credentials=(-pkcs12 "$ZORV_SIGN_PKCS12")
elif [ -n "${ZORV_SIGN_CERT:-}" ] && [ -n "${ZORV_SIGN_KEY:-}" ]; then
  input_file ZORV_SIGN_CERT
  input_file ZORV_SIGN_KEY
  credentials=(-certs "$ZORV_SIGN_CERT" -key "$ZORV_SIGN_KEY")
elif [ -n "${ZORV_SIGN_CERT:-}" ]; then
  fail "ZORV_SIGN_CERT names a certificate, but ZORV_SIGN_KEY names no key for it"
elif [ -n "${ZORV_SIGN_KEY:-}" ]; then
  fail "ZORV_SIGN_KEY names a key, but ZORV_SIGN_CERT names no certificate for it"
else
  fail "set ZORV_SIGN_PKCS12, or ZORV_SIGN_CERT and ZORV_SIGN_KEY"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 700 "$scratch"
if [ -n "${ZORV_SIGN_PASSWORD_FILE:-}" ]; then
  input_file ZORV_SIGN_PASSWORD_FILE
  credentials+=(-readpass "$ZORV_SIGN_PASSWORD_FILE")
elif [ -n "${ZORV_SIGN_PASSWORD:-}" ]; then
  (umask 077; printf '%s' "$ZORV_SIGN_PASSWORD" >"$scratch/password")
  credentials+=(-readpass "$scratch/password")
fi

sign() { # $1: description, then extra osslsigncode options
  local description=$1
  shift
  rm -f "$scratch/signed"
  osslsigncode sign "${credentials[@]}" -h sha256 -n "$description" "$@" \
    -in "$file" -out "$scratch/signed" >"$scratch/log" 2>&1
}
# What osslsigncode said, without OpenSSL's coded error lines.
said() { grep -v '^[0-9A-F]\{8,\}:error:' "$scratch/log" | grep -v '^$' | head -n 4 >&2 || true; }

if [ "$file" = --check ]; then
  file=$scratch/trial.exe
  python3 "$root/tools/pe.py" trial "$file"
  sign "Zorvane signing check" || {
    said
    fail "these inputs do not sign (a wrong password, or a key that is not the certificate's?)"
  }
  exit 0
fi

description=${2:?$usage}
stamped=0
if [ -n "${ZORV_SIGN_TIMESTAMP_URL:-}" ] && sign "$description" -ts "$ZORV_SIGN_TIMESTAMP_URL"; then
  stamped=1
else
  if [ -n "${ZORV_SIGN_TIMESTAMP_URL:-}" ]; then
    echo "sign.sh: warning: no time stamp from $ZORV_SIGN_TIMESTAMP_URL; $file is signed without one" >&2
  fi
  sign "$description" || { said; fail "could not sign $file"; }
fi
cat "$scratch/signed" >"$file"
if [ -n "${ZORV_SIGN_REPORT:-}" ]; then
  if [ "$stamped" = 1 ]; then echo "time-stamped $file"; else echo "not time-stamped $file"; fi >>"$ZORV_SIGN_REPORT"
fi
echo "signed $file"
