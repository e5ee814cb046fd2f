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
  nsis zip unzip 7zip dpkg-dev debhelper lintian help2man man-db
  gdal-bin libxml2-utils jq python3 inotify-tools openssl
  emscripten nodejs chromium firefox-esr webkit2gtk-driver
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

# npm comes with some builds of nodejs and on its own with Debian's.
if ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
fi

# The page's npm packages (web/package-lock.json): Leaflet, bundled into the
# page by esbuild; TypeScript (with Leaflet's types), ESLint and madge, which
# check its scripts; and what its tests drive the browsers with
# (playwright-core for chromium, puppeteer-core for firefox-esr,
# selenium-webdriver for WebKit's WebKitWebDriver) and check it with
# (axe-core). No browser is downloaded.
web=$(dirname "$0")/../web
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-package-lock.json" 2>/dev/null; then
  echo "setup: installing the page's npm packages"
  (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error &&
    cp package-lock.json node_modules/.installed-package-lock.json)
fi

if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi

# 32-bit Windows programs need the kernel to run 32-bit x86 code. Some kernels
# don't ("32-bit emulation disabled"); there qemu-user runs it, registered with
# binfmt_misc for i386 ELF files. Decided by trying the 32-bit Wine loader.
runs_32bit() { /usr/lib/wine/wine --version >/dev/null 2>&1; }

# The URI of the Debian archive that apt already uses for bookworm.
debian_archive() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk -v RS= '
    { uri = ""; bookworm = 0
      for (i = 1; i <= NF; i++) {
        if ($i == "URIs:") uri = $(i + 1)
        if ($i == "bookworm") bookworm = 1
      }
      if (bookworm && uri != "") { print uri; exit } }')
  [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
  echo "${uri:-http://deb.debian.org/debian}"
}

if ! runs_32bit; then
  done_what=()
  # bookworm's qemu 7.2 keeps guest memory page by page: every Wine start
  # then takes over a minute. The backports' qemu 10 starts in seconds.
  if ! /usr/bin/qemu-i386 --version 2>/dev/null | grep -Eq 'version ([1-9][0-9]|[89])\.'; then
    backports=/etc/apt/sources.list.d/quorvane-backports.sources
    if [ ! -e "$backports" ]; then
      printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$(debian_archive)" >"$backports"
    fi
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -t bookworm-backports qemu-user >/dev/null
    done_what+=("installed $(/usr/bin/qemu-i386 --version | head -n 1)")
  fi
  binfmt=/proc/sys/fs/binfmt_misc
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt"
    done_what+=("mounted binfmt_misc")
  fi
  # An old or disabled entry of the same name is replaced. Flag F opens the
  # interpreter now, so it is found from any mount namespace or root.
  if [ -e "$binfmt/qemu-i386" ]; then echo -1 >"$binfmt/qemu-i386"; fi
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F' \
    >"$binfmt/register"
  done_what+=("registered i386 programs with qemu-i386")
  if ! runs_32bit; then
    echo "setup: 32-bit programs still do not run after: ${done_what[*]}" >&2
    exit 1
  fi
  summary=$(printf '%s, ' "${done_what[@]}")
  echo "setup: this kernel runs no 32-bit code; ${summary%, }"
fi
