#!/usr/bin/env bash
# Cross-builds the Windows programs and their unit tests with MinGW-w64, runs
# the unit tests under Wine, and plays a whole visit against atm.exe under
# Wine in a pseudo-terminal. Installs MinGW-w64 and Wine from the
# distribution's packages when they are missing.
#   usage: scripts/windows-check.sh BUILD_DIR LINUX_BUILD_DIR [CMAKE_FLAGS...]
set -euo pipefail
build=${1:-build-windows}
linux_build=${2:-build}
shift 2 || true

find_wine() { command -v wine64 || { [ -x /usr/lib/wine/wine64 ] && echo /usr/lib/wine/wine64; } || true; }

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64-posix)
[ -n "$(find_wine)" ] || missing+=(wine64)
[ -d /usr/src/googletest ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing ${missing[*]} ..."
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
wine=$(find_wine)

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" --parallel "${JOBS:-2}"

# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || "$wine" wineboot --init >/dev/null 2>&1
(cd "$build" && ctest --output-on-failure)

# The visit is played by the Linux test harness.
[ -x "$linux_build/tests/visit_tests" ] || cmake --build "$linux_build" --target visit_tests
ATM_WINDOWS_PROGRAM="$PWD/$build/atm.exe" ATM_WINE="$wine" \
  "$linux_build/tests/visit_tests" --gtest_filter='WineVisit.*'
server="$(dirname "$wine")/wineserver"
[ -x "$server" ] || server=wineserver
"$server" -k 2>/dev/null || true
