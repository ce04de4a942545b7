#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12, and only
# what is missing: quick when everything is there already.
set -euo pipefail

packages=(cmake make ninja-build g++ mingw-w64 googletest wine wine32:i386 wine64 xvfb x11-apps imagemagick)
# Releases and what the tests check of them: signing (osslsigncode, and
# openssl for the signing test's throw-away certificate), the winget
# manifest against its schema (python3-yaml, python3-jsonschema); Wine's
# own fonts (fonts-wine: Marlett draws the caption buttons in the demo's
# and the tests' pictures, as on Windows).
packages+=(git python3 osslsigncode openssl python3-yaml python3-jsonschema fonts-wine)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
