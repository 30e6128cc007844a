#!/usr/bin/env bash
# The install rules and `make uninstall`'s script, end to end: `cmake
# --install` into a scratch prefix that already holds files of others puts
# every program, manual page, the copyright and the changelog (gzip -9n) in
# place; the script then removes exactly those, and the emptied
# share/doc/atm, leaving the others' files. Usage:
#   install_test.sh BUILD_FOLDER SOURCE_FOLDER
set -u
build=$1
source=$2
prefix=$(mktemp -d)
# A manifest of its own (component "Unspecified", which holds every rule), so
# that the build's install_manifest.txt of a real `make install` stays.
manifest="$build/install_manifest_Unspecified.txt"
trap 'rm -rf "$prefix" "$manifest"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$prefix/bin" "$prefix/share/doc/other" "$prefix/share/man/man1"
echo others > "$prefix/bin/other"
echo others > "$prefix/share/doc/other/copyright"
echo others > "$prefix/share/man/man1/other.1.gz"
others=$(cd "$prefix" && find . -type f | sort)

cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null || fail "cmake --install"
for f in bin/atm bin/atm_debug bin/atm_admin share/man/man1/atm.1.gz share/man/man1/atm_debug.1.gz \
    share/man/man8/atm_admin.8.gz share/doc/atm/copyright share/doc/atm/changelog.Debian.gz; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
  grep -qx "$prefix/$f" "$manifest" || fail "$f not in the manifest"
done
cmp -s "$prefix/share/doc/atm/copyright" "$source/package/copyright" || fail "copyright differs from package/copyright"
gzip -9nc "$source/package/changelog.Debian" | cmp -s - "$prefix/share/doc/atm/changelog.Debian.gz" ||
  fail "changelog.Debian.gz is not package/changelog.Debian compressed with gzip -9n"

"$source/scripts/uninstall.sh" "$manifest" >/dev/null || fail "uninstall.sh exit status"
left=$(cd "$prefix" && find . -type f | sort)
[ "$left" = "$others" ] || fail "after uninstall the prefix holds:
$left
instead of:
$others"
[ ! -e "$prefix/share/doc/atm" ] || fail "share/doc/atm left behind"
"$source/scripts/uninstall.sh" "$build/no-such-manifest.txt" 2>/dev/null && fail "a missing manifest is not refused"
echo "installed and uninstalled cleanly"
