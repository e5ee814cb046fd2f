#!/usr/bin/env bash
# Sets the machine up, builds Release and leaves in dist/ what a user
# downloads, all of the version that project() gives in CMakeLists.txt:
#   Quorvane-VERSION-win32.zip            Quorvane.exe, tracks2plt.exe, Quorvane.html,
#                                         readme.txt, license.txt
#   Quorvane-VERSION-setup.exe            the same, installed by an NSIS installer
#   Quorvane-VERSION-web.zip              the page as a web site, for any static host:
#                                         index.html, manifest.webmanifest, sw.js,
#                                         the icons; license.txt
#   quorvane_VERSION-REVISION_ARCH.deb    tracks2plt, its manual page, the licence
#                                         in debian/copyright
# What goes into them besides the programs is in packaging/. The Debian
# package is built as Debian builds packages (dpkg-buildpackage, debhelper),
# from a copy of the sources with packaging/debian/ put in as debian/.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
source scripts/lib.sh
bash scripts/setup.sh

revision=1  # the Debian revision: the packaging's own changes to one version
dist=$repo/dist
stage=$QUORVANE_BUILD_ROOT/package
# Dates inside the packages: those of the last commit, so that a package made
# twice from one commit holds the same files.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH=$epoch

# The Windows programs: the 32-bit build, optimised, without the tests.
tree=$QUORVANE_BUILD_ROOT/release-win32
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw.cmake >/dev/null
cmake --build "$tree" -j "$(nproc)" --target Quorvane tracks2plt

# The page, one file, and the same page as a web site: the core compiled to
# WebAssembly, without the tests.
configure_and_build_web release-web -DQUORVANE_TESTS=OFF
page=$QUORVANE_BUILD_ROOT/release-web/Quorvane.html
site=$QUORVANE_BUILD_ROOT/release-web/site

header=$tree/generated/quorvane_version.h
version=$(sed -n 's/^#define QUORVANE_VERSION "\(.*\)"$/\1/p' "$header")
version_four=$(for part in MAJOR MINOR PATCH TWEAK; do
  sed -n "s/^#define QUORVANE_VERSION_$part \([0-9]*\)$/\1/p" "$header"
done | paste -sd.)
echo "package: Quorvane $version"

rm -rf "$stage"
mkdir -p "$stage/win32" "$stage/web" "$stage/deb" "$dist"
rm -f "$dist"/Quorvane-*-win32.zip "$dist"/Quorvane-*-setup.exe "$dist"/Quorvane-*-web.zip "$dist"/quorvane_*.deb

files=$stage/win32
i686-w64-mingw32-strip -o "$files/Quorvane.exe" "$tree/ui/Quorvane.exe"
i686-w64-mingw32-strip -o "$files/tracks2plt.exe" "$tree/cli/tracks2plt.exe"
# The read-me in UTF-8 with a byte order mark and CR LF line ends: Notepad
# shows it right on every Windows, whatever its code page.
{
  printf '\xEF\xBB\xBF'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows/readme.txt
} >"$files/readme.txt"
# The licence as it stands at the root, with CR LF line ends.
sed 's/$/\r/' LICENSE >"$files/license.txt"
cp "$page" "$files/Quorvane.html"
touch -d "@$epoch" "$files"/*

zip_file=$dist/Quorvane-$version-win32.zip
(cd "$files" && TZ=UTC zip -X -q "$zip_file" Quorvane.exe tracks2plt.exe Quorvane.html readme.txt license.txt)
site_files=(index.html manifest.webmanifest sw.js icon-192.png icon-512.png icon-maskable-512.png)
for name in "${site_files[@]}"; do cp "$site/$name" "$stage/web/"; done
cp "$files/license.txt" "$stage/web/"
touch -d "@$epoch" "$stage/web"/*
(cd "$stage/web" && TZ=UTC zip -X -q "$dist/Quorvane-$version-web.zip" "${site_files[@]}" license.txt)

makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION_FOUR="$version_four" \
  -DFILES="$files" -DOUTFILE="$dist/Quorvane-$version-setup.exe" packaging/windows/installer.nsi

# The Debian package, from the sources as they are (committed or not).
source_copy=$stage/deb/quorvane-$version
mkdir -p "$source_copy"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    tar -c --null --ignore-failed-read -T - 2>/dev/null | tar -x -C "$source_copy"
else
  tar -c --exclude=./build --exclude=./dist . | tar -x -C "$source_copy"
fi
rm -rf "$source_copy/debian"
cp -r packaging/debian "$source_copy/debian"
sed -e "s/@VERSION@/$version/" -e "s/@REVISION@/$revision/" -e "s/@DATE@/$(date -R -u -d "@$epoch")/" \
  packaging/debian/changelog.in >"$source_copy/debian/changelog"
rm "$source_copy/debian/changelog.in"
if ! (cd "$source_copy" && DEB_BUILD_OPTIONS=noddebs dpkg-buildpackage -b -us -uc -j"$(nproc)") \
  >"$stage/deb/build.log" 2>&1; then
  tail -n 40 "$stage/deb/build.log" >&2
  echo "package: the Debian package failed to build; its log: $stage/deb/build.log" >&2
  exit 1
fi
cp "$stage/deb/quorvane_${version}-${revision}_$(dpkg --print-architecture).deb" "$dist/"

ls -l "$dist"
