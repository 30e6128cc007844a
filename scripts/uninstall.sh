#!/usr/bin/env bash
# `make uninstall`: removes what `cmake --install` (`make install`) put in
# place, as its manifest lists it (one path a line, under the prefix and
# without DESTDIR: give the same DESTDIR as the install), then the folders of
# the package's own documents and of its module (lib/.../atm) when they are
# left empty. Nothing else is touched. Usage: [DESTDIR=DIR] uninstall.sh MANIFEST
set -u
manifest=${1:?usage: uninstall.sh MANIFEST}
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing: nothing was installed from this build (make install)" >&2
  exit 1
fi
status=0
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  file=${DESTDIR:-}$file
  if [ -e "$file" ] || [ -L "$file" ]; then
    echo "-- Removing: $file"
    rm -f -- "$file" || status=1
  fi
  case "$file" in
    */share/doc/atm/* | */atm/atm_bank_*.so) rmdir -- "$(dirname -- "$file")" 2>/dev/null || true ;;
  esac
done < "$manifest"
exit "$status"
