#!/usr/bin/env bash
# packages_test.sh DIST WINDOWS_TREE NATIVE_TREE: tries the packages that
# scripts/package.sh left in DIST as a user would get them:
# - the zip, unpacked into an empty folder: both programs 32-bit and standing
#   alone, the read-me and the licence for Notepad; the end-to-end driver of
#   WINDOWS_TREE works its Quorvane.exe through a conversion, and its
#   tracks2plt.exe converts the sample to the bytes of the native build's
#   (NATIVE_TREE); its licence is the web zip's;
# - the web zip: the site's files and the licence; its page, opened from
#   disk, converts the sample in chromium to the native build's bytes;
# - the installer, in a Wine prefix of its own: silent install (the zip's
#   files), the shortcuts (Start menu, Send To, the page's), the uninstall
#   entry, the installed program starts; the silent uninstall leaves nothing
#   behind;
# - the Debian package: lintian finds no error; unpacked, its copyright file
#   holds the licence, its tracks2plt says the version and converts the
#   sample exactly; man renders its page.
# Runs the Windows programs under Wine (DISPLAY set), where Wine runs 32-bit
# programs. Prints one line a check; exits non-zero if any failed.
set -uo pipefail
dist=$(cd "$1" && pwd)
windows_tree=$(cd "$2" && pwd)
native_tree=$(cd "$3" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/scripts/lib.sh"
work=$QUORVANE_BUILD_ROOT/package-tests
rm -rf "$work"
mkdir -p "$work"

header=$windows_tree/generated/quorvane_version.h
version=$(sed -n 's/^#define QUORVANE_VERSION "\(.*\)"$/\1/p' "$header")
zip_file=$dist/Quorvane-$version-win32.zip
installer=$dist/Quorvane-$version-setup.exe
web_zip=$dist/Quorvane-$version-web.zip
deb=$(ls "$dist"/quorvane_"$version"-*_"$(dpkg --print-architecture)".deb 2>/dev/null | head -n 1)
driver=$windows_tree/tests/e2e/quorvane_e2e_tests.exe
sample=$repo/samples/tracks.bin

failures=0
check() {  # check DESCRIPTION COMMAND...: runs COMMAND, says how it went
  local description=$1
  shift
  local started=$SECONDS
  if "$@" >"$work/last.log" 2>&1; then
    echo "ok: $description ($((SECONDS - started)) s)"
  else
    echo "FAIL: $description"
    sed 's/^/    /' "$work/last.log" | tail -n 30
    failures=$((failures + 1))
    return 1
  fi
}

# The DLLs a program may import: those that come with Windows itself.
system_dlls='^(kernel32|user32|gdi32|comctl32|comdlg32|advapi32|shell32|msvcrt)\.dll$'

# pe32_standing_alone EXE: a 32-bit x86 program importing only system DLLs.
pe32_standing_alone() {
  local dump
  dump=$(i686-w64-mingw32-objdump -p "$1") || return 1
  grep -q 'file format pei-i386' <<<"$dump" || { echo "$1 is not PE32 i386"; return 1; }
  local imports
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z')
  echo "imports: $(echo $imports)"
  [ -n "$imports" ] && ! grep -Ev "$system_dlls" <<<"$imports"
}

# converts_like_native RUN...: RUN (a tracks2plt) converts a copy of the sample
# named tracks.bin in a folder of its own to the native build's bytes. The
# names are relative, as the output's header holds the output's name.
converts_like_native() {
  local mine=$work/convert-mine reference=$work/convert-native
  rm -rf "$mine" "$reference"
  mkdir -p "$mine" "$reference"
  cp "$sample" "$mine/tracks.bin"
  cp "$sample" "$reference/tracks.bin"
  (cd "$reference" && "$native_tree/cli/tracks2plt" tracks.bin) || return 1
  (cd "$mine" && "$@" tracks.bin) || return 1
  cmp "$reference/tracks_bin.plt" "$mine/tracks_bin.plt"
}

# says_version OUTPUT NAME: OUTPUT is the version line of NAME.
says_version() {
  [ "$(tr -d '\r' <<<"$1")" = "$2 (Quorvane) $version" ] || { echo "got: $1"; return 1; }
}

# drive EXE FOLDER TEST...: the end-to-end driver runs its TESTs, in folder
# FOLDER, on the Quorvane.exe at the Windows path EXE; each must pass.
drive() {
  local exe=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  local output
  output=$(cd "$folder" && QUORVANE_EXE=$exe "$repo/scripts/wine-run.sh" "$driver" \
    --gtest_filter="$(IFS=:; echo "$*")" </dev/null 2>&1)
  local status=$?
  echo "$output"
  for test in "$@"; do
    grep -qF "[       OK ] $test " <<<"$output" || { echo "did not pass: $test"; return 1; }
  done
  return $status
}

windows_path() { echo "Z:$1" | tr / '\\'; }

# words: standard input's text as one line of words: line ends, indentation
# and debian/copyright's paragraph marks (" .") do not count.
words() { tr -d '\r' | sed 's/^ \.$//' | tr -s ' \t\n' ' '; }
# carries_licence FILE: FILE holds the licence of LICENSE, its copyright
# notice and its permission text.
carries_licence() {
  local holder text
  holder=$(sed -n 's/^Copyright (c) //p' "$repo/LICENSE")
  text=$(words <"$1")
  [ -n "$holder" ] && [[ $text == *"$holder"* ]] || { echo "no copyright notice: $holder"; return 1; }
  [[ $text == *"$(sed -n '/^Permission is hereby granted/,$p' "$repo/LICENSE" | words)"* ]] ||
    { echo "not the licence's text"; return 1; }
}

# crlf_lines FILE: every line of FILE ends in CR LF, as Notepad wants.
crlf_lines() {
  ! grep -n $'[^\r]$' "$1" | head -n 3 | grep . || { echo "lines end without CR"; return 1; }
}

# --- The zip -------------------------------------------------------------
unpacked=$work/zip
mkdir "$unpacked"
check "the zip unpacks into an empty folder" unzip -q "$zip_file" -d "$unpacked"
check "the zip holds the two programs, the page, the read-me and the licence" \
  test "$(cd "$unpacked" && LC_ALL=C ls | paste -sd' ')" = "Quorvane.exe Quorvane.html license.txt readme.txt tracks2plt.exe"
# version_resource_says EXE: EXE's version resource holds the version as its
# file and product version text, and the licence's copyright notice (UTF-16).
version_resource_says() {
  [ "$(strings -n 1 -el "$1" | grep -cx "$version")" -ge 2 ] || { echo "no version $version"; return 1; }
  strings -n 1 -el "$1" | grep -qxF "$(grep -m1 '^Copyright (c) ' "$repo/LICENSE")" || { echo "no copyright notice"; return 1; }
}
for exe in Quorvane.exe tracks2plt.exe; do
  check "$exe is PE32 i386 and imports only system DLLs" pe32_standing_alone "$unpacked/$exe"
  check "$exe carries the version and the copyright notice in its version resource" version_resource_says "$unpacked/$exe"
done
readme_for_notepad() {
  local readme=$unpacked/readme.txt
  [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "no byte order mark"; return 1; }
  iconv -f UTF-8 -t UTF-16 "$readme" >/dev/null || return 1
  crlf_lines "$readme" || return 1
  grep -q "Quorvane $version" "$readme" && grep -q 'Готово' "$readme"
}
check "the read-me is UTF-8 with a byte order mark, CR LF lines, of this version" readme_for_notepad
licence_for_notepad() {
  carries_licence "$unpacked/license.txt" && crlf_lines "$unpacked/license.txt"
}
check "license.txt is the licence, in CR LF lines" licence_for_notepad

check "tracks2plt.exe says the version" \
  says_version "$("$repo/scripts/wine-run.sh" "$unpacked/tracks2plt.exe" --version)" tracks2plt
check "tracks2plt.exe converts the sample to the native build's bytes" \
  converts_like_native "$repo/scripts/wine-run.sh" "$unpacked/tracks2plt.exe"
check "Quorvane.exe of the zip: its resources, and a conversion driven end to end" \
  drive "$(windows_path "$unpacked/Quorvane.exe")" "$work/zip-driven" Resources.MainDialogTemplate \
  Resources.AboutBoxTemplate Resources.StringIconVersionAndManifest Batch.GoesOnPastAFileThatCannotBeOpened

# --- The web zip ---------------------------------------------------------
web_unpacked=$work/web
mkdir "$web_unpacked"
check "the web zip unpacks into an empty folder" unzip -q "$web_zip" -d "$web_unpacked"
web_zip_as_site() {
  local listed
  listed=$(cd "$web_unpacked" && LC_ALL=C ls | paste -sd' ')
  echo "$listed"
  [ "$listed" = "icon-192.png icon-512.png icon-maskable-512.png index.html license.txt manifest.webmanifest sw.js" ] || return 1
  cmp "$web_unpacked/license.txt" "$unpacked/license.txt"
}
check "the web zip holds the site (its page, manifest, icons, service worker) and the Windows zip's licence" web_zip_as_site
check "its page converts the sample in chromium to the native build's bytes" \
  converts_like_native node "$repo/web/tests/convert_in_page.mjs" "$web_unpacked/index.html"

# --- The installer -------------------------------------------------------
# A prefix of its own, made afresh: it must end as it began.
prefix_started=$SECONDS
export QUORVANE_WINEPREFIX_DIR=$work/installer
source "$repo/scripts/wine-env.sh"
wine_env win32
make_wine_prefix
# No menu entries for the Linux desktop from the shortcut.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/Quorvane
shortcut=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Quorvane.lnk
# Send To is the user's own: Wine names the user's folder after the Linux user.
sendto_shortcut="$drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/SendTo/Quorvane (конвертировать в PLT).lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvane'
# The prefix's files but the temporary ones, and whatever its registry says
# of Quorvane: what an install and an uninstall may not change for good.
prefix_state() {
  wineserver -w
  (cd "$drive_c" && find . -iname temp -prune -o -print | sort)
  grep -i quorvane "$WINEPREFIX"/*.reg
}
prefix_state >"$work/prefix-before.txt"
echo "    (a fresh Wine prefix for the installer: $((SECONDS - prefix_started)) s)"

check "the installer installs silently" "$wine" "$installer" /S
wineserver -w
installs_files() {
  for name in Quorvane.exe tracks2plt.exe Quorvane.html readme.txt license.txt; do
    cmp "$unpacked/$name" "$installed/$name" || return 1
  done
  test -f "$installed/uninstall.exe"
}
check "both programs, the page, the read-me and the licence are under Program Files, as in the zip" installs_files
check "the Start menu has the shortcut" test -s "$shortcut"
# links_to_installed_program LNK: the shortcut's target is the installed Quorvane.exe.
links_to_installed_program() {
  test -s "$1" || { echo "no shortcut $1"; return 1; }
  local texts
  texts=$(strings -a "$1"; strings -a -el "$1")
  grep -qiF 'Program Files\Quorvane\Quorvane.exe' <<<"$texts" || { echo "its target is no Quorvane.exe: $texts"; return 1; }
}
check "the Send To menu has the shortcut, to the installed Quorvane.exe" links_to_installed_program "$sendto_shortcut"
check "the Start menu has the page's shortcut, named in Russian, to the installed page" \
  grep -qa 'Quorvane\.html' "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvane в браузере.lnk"
uninstall_entry() {
  local entry
  entry=$("$wine" reg query "$uninstall_key") || return 1
  echo "$entry"
  grep -q "DisplayVersion.*$version" <<<"$entry" && grep -q 'UninstallString.*uninstall.exe' <<<"$entry" || return 1
  # The size it shows, in KiB, counts the programs, the page and the texts.
  local shown installed_bytes=0 name
  shown=$(($(sed -n 's/^ *EstimatedSize *REG_DWORD *\(0x[0-9a-fA-F]*\).*/\1/p' <<<"$entry")))
  for name in Quorvane.exe tracks2plt.exe Quorvane.html readme.txt license.txt; do
    installed_bytes=$((installed_bytes + $(stat -c %s "$installed/$name")))
  done
  echo "EstimatedSize: $shown KiB for $installed_bytes bytes"
  ((shown >= installed_bytes / 1024 && shown <= installed_bytes / 1024 + 8))
}
check "the list of installed programs has the entry, of this version and size" uninstall_entry
check "the installed Quorvane.exe starts" \
  drive 'C:\Program Files\Quorvane\Quorvane.exe' "$work/installed-driven" MainDialog.ShowsItsTextsAndCaption

check "the uninstaller runs silently" "$wine" 'C:\Program Files\Quorvane\uninstall.exe' /S
wineserver -w
check "the uninstall takes the Send To shortcut away" test ! -e "$sendto_shortcut"
check "the uninstall leaves nothing behind" diff "$work/prefix-before.txt" <(prefix_state)
wineserver -k

# --- The Debian package --------------------------------------------------
check "there is a Debian package of version $version" test -f "$deb"
lintian_clean() {
  lintian --fail-on error "$deb" 2>&1 | grep -v '^running with root privileges'
  return "${PIPESTATUS[0]}"
}
if check "lintian reports no error on the Debian package" lintian_clean; then
  echo "    lintian said: $(if [ -s "$work/last.log" ]; then cat "$work/last.log"; else echo nothing; fi)"
fi
debian_files() {
  local list
  list=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for path in ./usr/bin/tracks2plt ./usr/share/man/man1/tracks2plt.1.gz \
    ./usr/share/doc/quorvane/copyright ./usr/share/doc/quorvane/changelog.Debian.gz; do
    grep -qx "$path" <<<"$list" || { echo "missing: $path"; return 1; }
  done
}
check "the package has the command, its manual page, copyright and changelog" debian_files
check "the package unpacks" dpkg-deb -x "$deb" "$work/deb"
debian_licence() {
  local copyright=$work/deb/usr/share/doc/quorvane/copyright
  grep -qx 'License: Expat' "$copyright" || { echo "no License: Expat"; return 1; }
  carries_licence "$copyright"
}
check "its copyright file gives the licence, Expat (MIT)" debian_licence
check "its tracks2plt says the version" says_version "$("$work/deb/usr/bin/tracks2plt" --version)" tracks2plt
check "its tracks2plt converts the sample to the native build's bytes" \
  converts_like_native "$work/deb/usr/bin/tracks2plt"
renders_manual() {
  local page
  page=$(MANWIDTH=80 man -l "$work/deb/usr/share/man/man1/tracks2plt.1.gz" 2>&1) || return 1
  grep -q '^NAME' <<<"$page" &&
    grep -q 'tracks2plt - convert tracks.bin files into PLT, GPX, KML and GeoJSON' <<<"$page" &&
    grep -q -- '--output' <<<"$page" && grep -q "Quorvane $version" <<<"$page"
}
check "man renders its manual page" renders_manual

if [ "$failures" -gt 0 ]; then
  echo "packages: $failures checks failed"
  exit 1
fi
echo "packages: every check passed"
