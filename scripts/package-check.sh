#!/usr/bin/env bash
# The Debian package, end to end: built with cpack, installed with dpkg -i,
# its programs, the database engine's module, manual pages, copyright and
# changelog found where a user (and Debian) looks for them, removed with dpkg -r, leaving none of its
# files behind. Needs root (or sudo), as
# dpkg does. Usage: package-check.sh BUILD_FOLDER [CMAKE FLAGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-package}"
shift || true
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "package-check needs root or sudo (dpkg -i)" >&2; exit 1; }
  sudo="sudo"
fi
command -v man >/dev/null 2>&1 || { echo "package-check needs man (man-db)" >&2; exit 1; }

if dpkg -s atm >/dev/null 2>&1; then
  echo "a package named atm is installed already; remove it first (dpkg -r atm)" >&2
  exit 1
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DATM_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr "$@" >/dev/null
cmake --build "$build" --parallel 2 --target atm atm_debug atm_admin atm_man_pages atm_package_docs >/dev/null
rm -f "$build"/atm_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/atm_*.deb)
echo "== $deb"
dpkg-deb --contents "$deb"

removed=0
cleanup() { [ "$removed" = 1 ] || $sudo dpkg -r atm >/dev/null 2>&1 || true; }
trap cleanup EXIT

$sudo dpkg -i "$deb"
fail() { echo "package-check: $*" >&2; exit 1; }
[ "$(command -v atm)" = /usr/bin/atm ] || fail "atm is not /usr/bin/atm"
scratch=$(mktemp -d)
(cd "$scratch" && atm --version) | grep -q "^atm " || fail "atm --version"
(cd "$scratch" && atm_debug --version) | grep -q "^atm_debug " || fail "atm_debug --version"
(cd "$scratch" && atm_admin --version) | grep -q "^atm_admin " || fail "atm_admin --version"
(cd "$scratch" && atm_admin list) >/dev/null || fail "atm_admin list in an empty folder"
# The database engine, when built in, is a module of the package that the
# installed programs load (an address nothing answers: only the loading
# counts), and that nothing else maps: the programs themselves need no libpq.
ldd /usr/bin/atm | grep -q libpq && fail "/usr/bin/atm links libpq itself"
if [ -e "$build/atm_bank_postgres.so" ]; then
  dpkg -L atm | grep -q '^/usr/lib/.*atm/atm_bank_postgres\.so$' || fail "the module is not in the package"
  for program in atm atm_debug atm_admin; do
    (cd "$scratch" && ATM_BANK=postgresql://127.0.0.1:1/none LC_ALL=C $program --version) | grep -q "PostgreSQL$" ||
      fail "$program --version does not load the database engine's module: $(cd "$scratch" &&
        ATM_BANK=postgresql://127.0.0.1:1/none LC_ALL=C $program --version 2>&1)"
  done
  echo "package-check: the database engine's module is installed and loads"
fi
rm -rf "$scratch"
[ "$(man -w atm_admin)" = /usr/share/man/man8/atm_admin.8.gz ] || fail "man -w atm_admin: $(man -w atm_admin 2>&1)"
[ "$(man -w atm)" = /usr/share/man/man1/atm.1.gz ] || fail "man -w atm: $(man -w atm 2>&1)"
man -w atm_debug >/dev/null || fail "man -w atm_debug"
# Debian's copyright file, and the changelog compressed with gzip -9n; its
# latest entry is this version. (A dpkg told to leave out /usr/share/doc, as
# in some containers, would fail here: run the check where it keeps them.)
doc=/usr/share/doc/atm
version=$(dpkg-deb -f "$deb" Version)
cmp -s "$doc/copyright" package/copyright || fail "$doc/copyright is not package/copyright"
gzip -9nc package/changelog.Debian | cmp -s - "$doc/changelog.Debian.gz" ||
  fail "$doc/changelog.Debian.gz is not package/changelog.Debian compressed with gzip -9n"
zcat "$doc/changelog.Debian.gz" | head -1 | grep -q "^atm ($version) " ||
  fail "the changelog's latest entry is not version $version"
files=$(dpkg -L atm | grep -E '^/usr/(bin|lib|share/man|share/doc)/.*[^/]$' | grep -v '/$' || true)
for f in "$doc/copyright" "$doc/changelog.Debian.gz"; do
  grep -qx "$f" <<<"$files" || fail "$f is not a file of the package"
done

$sudo dpkg -r atm
removed=1
dpkg -s atm >/dev/null 2>&1 && [ "$(dpkg-query -W -f='${Status}' atm)" != "deinstall ok config-files" ] && fail "still installed"
for f in $files; do
  [ -d "$f" ] && continue
  [ ! -e "$f" ] || fail "$f left behind after dpkg -r"
done
command -v atm >/dev/null 2>&1 && fail "atm still on the PATH after dpkg -r"
[ ! -e "$doc" ] || fail "$doc left behind after dpkg -r"
echo "package-check: installed, ran, found its manual pages, copyright and changelog, removed cleanly"
