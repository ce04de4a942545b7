#!/usr/bin/env bash
# Signs one program file in place with an Authenticode signature
# (osslsigncode, SHA-256).
#
#   sign.sh FILE DESCRIPTION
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
set -euo pipefail
file=${1:?usage: sign.sh FILE DESCRIPTION}
description=${2:?usage: sign.sh FILE DESCRIPTION}
root=$(cd "$(dirname "$0")/.." && pwd -P)

# Whether a file lies in the source tree where git would take it.
committable() {
  local real
  real=$(realpath -m -- "$1")
  [ "${real#"$root"/}" != "$real" ] && ! git -C "$root" check-ignore -q -- "$real" 2>/dev/null
}
refuse_in_tree() {
  if committable "$1"; then
    echo "sign.sh: $1 is in the source tree, where it could be committed; keep certificates and keys out of it" >&2
    exit 1
  fi
  [ -r "$1" ] || { echo "sign.sh: cannot read $1" >&2; exit 1; }
}

credentials=()
if [ -n "${ZORV_SIGN_PKCS12:-}" ]; then
  refuse_in_tree "$ZORV_SIGN_PKCS12"
  credentials=(-pkcs12 "$ZORV_SIGN_PKCS12")
elif [ -n "${ZORV_SIGN_CERT:-}" ] && [ -n "${ZORV_SIGN_KEY:-}" ]; then
  refuse_in_tree "$ZORV_SIGN_CERT"
  refuse_in_tree "$ZORV_SIGN_KEY"
  credentials=(-certs "$ZORV_SIGN_CERT" -key "$ZORV_SIGN_KEY")
else
  echo "sign.sh: set ZORV_SIGN_PKCS12, or ZORV_SIGN_CERT and ZORV_SIGN_KEY" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 700 "$scratch"
if [ -n "${ZORV_SIGN_PASSWORD_FILE:-}" ]; then
  refuse_in_tree "$ZORV_SIGN_PASSWORD_FILE"
  credentials+=(-readpass "$ZORV_SIGN_PASSWORD_FILE")
elif [ -n "${ZORV_SIGN_PASSWORD:-}" ]; then
  (umask 077; printf '%s' "$ZORV_SIGN_PASSWORD" >"$scratch/password")
  credentials+=(-readpass "$scratch/password")
fi

sign() { # extra osslsigncode options
  rm -f "$scratch/signed"
  osslsigncode sign "${credentials[@]}" -h sha256 -n "$description" "$@" \
    -in "$file" -out "$scratch/signed" >"$scratch/log" 2>&1
}

if [ -n "${ZORV_SIGN_TIMESTAMP_URL:-}" ] && sign -ts "$ZORV_SIGN_TIMESTAMP_URL"; then
  :
else
  if [ -n "${ZORV_SIGN_TIMESTAMP_URL:-}" ]; then
    echo "sign.sh: warning: no time stamp from $ZORV_SIGN_TIMESTAMP_URL; $file is signed without one" >&2
  fi
  sign || { cat "$scratch/log" >&2; echo "sign.sh: could not sign $file" >&2; exit 1; }
fi
cat "$scratch/signed" >"$file"
echo "signed $file"
