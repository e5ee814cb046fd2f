#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (as root),
# and the ru_RU.UTF-8 locale that gives Wine the Windows-1251 code page.
# Does nothing that is already done.
set -euo pipefail

packages=(
  cmake g++ make googletest
  mingw-w64 g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine wine32:i386 wine64 fonts-wine xvfb xauth x11-utils imagemagick
  clang libclang-rt-14-dev valgrind gpsbabel hyperfine locales
  e2fsprogs util-linux
  gdal-bin libxml2-utils jq
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
