#!/usr/bin/env bash
# The install rules and `make uninstall`'s script, end to end: `cmake
# --install` into a scratch prefix that already holds files of others (and
# into the same prefix under a DESTDIR) puts every program, manual page, the
# copyright and the changelog (gzip -9n) in place; the script then removes
# exactly those, and the emptied share/doc/atm, leaving the others' files.
# With the database engine built, its module is installed too (MODULE, under
# the prefix), and the installed programs load it. Usage:
#   install_test.sh BUILD_FOLDER SOURCE_FOLDER [MODULE]
set -u
build=$1
source=$2
module=${3:-}
prefix=$(mktemp -d)
# A manifest of its own (component "Unspecified", which holds every rule), so
# that the build's install_manifest.txt of a real `make install` stays.
manifest="$build/install_manifest_Unspecified.txt"
trap 'rm -rf "$prefix" "$manifest"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Each way: into a prefix, and into a prefix under DESTDIR (where the
# manifest names the files without DESTDIR).
for destdir in "" "$prefix/staged"; do
  root=$destdir$prefix
  mkdir -p "$root/bin" "$root/share/doc/other" "$root/share/man/man1"
  echo others > "$root/bin/other"
  echo others > "$root/share/doc/other/copyright"
  echo others > "$root/share/man/man1/other.1.gz"
  others=$(cd "$root" && find . -type f | sort)

  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null ||
    fail "cmake --install (DESTDIR '$destdir')"
  for f in bin/atm bin/atm_debug bin/atm_admin share/man/man1/atm.1.gz share/man/man1/atm_debug.1.gz \
      share/man/man8/atm_admin.8.gz share/doc/atm/copyright share/doc/atm/changelog.Debian.gz; do
    [ -f "$root/$f" ] || fail "$f not installed (DESTDIR '$destdir')"
    grep -qx "$prefix/$f" "$manifest" || fail "$f not in the manifest"
  done
  if [ -n "$module" ]; then
    [ -f "$root/$module" ] || fail "$module not installed (DESTDIR '$destdir')"
    grep -qx "$prefix/$module" "$manifest" || fail "$module not in the manifest"
    # The installed machine finds its module relative to itself, also
    # under DESTDIR (an address nothing answers: only the loading counts).
    version=$(ATM_BANK=postgresql://127.0.0.1:1/none LC_ALL=C "$root/bin/atm" --version)
    case "$version" in
      *PostgreSQL) ;;
      *) fail "the installed atm does not load its module (DESTDIR '$destdir'): $version" ;;
    esac
  fi
  cmp -s "$root/share/doc/atm/copyright" "$source/package/copyright" || fail "copyright differs from package/copyright"
  gzip -9nc "$source/package/changelog.Debian" | cmp -s - "$root/share/doc/atm/changelog.Debian.gz" ||
    fail "changelog.Debian.gz is not package/changelog.Debian compressed with gzip -9n"

  DESTDIR=$destdir "$source/scripts/uninstall.sh" "$manifest" >/dev/null || fail "uninstall.sh exit status"
  left=$(cd "$root" && find . -type f | sort)
  [ "$left" = "$others" ] || fail "after uninstall (DESTDIR '$destdir') the prefix holds:
$left
instead of:
$others"
  [ ! -e "$root/share/doc/atm" ] || fail "share/doc/atm left behind (DESTDIR '$destdir')"
  [ -z "$module" ] || [ ! -e "$(dirname "$root/$module")" ] ||
    fail "$(dirname "$module") left behind (DESTDIR '$destdir')"
done
"$source/scripts/uninstall.sh" "$build/no-such-manifest.txt" 2>/dev/null && fail "a missing manifest is not refused"
echo "installed and uninstalled cleanly"
