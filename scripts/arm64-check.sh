#!/usr/bin/env bash
# Cross-builds the programs and the portable unit tests for 64-bit ARM Linux
# with Debian's g++-aarch64-linux-gnu and runs them under qemu-aarch64:
#   - the SHA-2 instructions are in the digest engine of the program;
#   - the unit tests but the printer's (known answers on every engine, the
#     engine choice) on a processor with the SHA-2 instructions (-cpu max),
#     where arm64-sha2 must be chosen;
#   - the digest tests again with the SHA-2 bit hidden from the hardware
#     capabilities (qemu has no 64-bit ARM model without them), where the
#     portable engine must be chosen;
#   - one whole scripted visit against atm with the demo accounts, the account
#     file checked afterwards, and a second visit logging in with the stored
#     form the first one wrote, on the processor without SHA-2.
# Installs the cross compiler, its C library, qemu-user and the GoogleTest
# sources from the distribution's packages when they are missing.
#   usage: scripts/arm64-check.sh BUILD_DIR [CMAKE_FLAGS...]
set -euo pipefail
build=${1:-build-arm64}
shift || true
sysroot=/usr/aarch64-linux-gnu

missing=()
command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || missing+=(g++-aarch64-linux-gnu)
[ -f "$sysroot/include/stdio.h" ] || missing+=(libc6-dev-arm64-cross)
command -v qemu-aarch64 >/dev/null 2>&1 || missing+=(qemu-user)
[ -d /usr/src/googletest ] || missing+=(googletest)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing ${missing[*]} ..."
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" --parallel "${JOBS:-2}" \
  --target atm atm_debug unit_tests engine_restrict_test no_sha2_hwcap

echo "== SHA-2 instructions in the 64-bit ARM programs =="
for program in atm atm_debug; do
  count=$(aarch64-linux-gnu-objdump -d "$build/$program" | grep -cE '\ssha256(h|h2|su0|su1)\s' || true)
  echo "$program: $count SHA-256 instructions"
  [ "$count" -gt 0 ] || { echo "no SHA-256 instructions in $program" >&2; exit 1; }
done

run_max() { qemu-aarch64 -cpu max -L "$sysroot" "$@"; }
run_no_sha2() { qemu-aarch64 -cpu max -L "$sysroot" -E LD_PRELOAD="$PWD/$build/tests/libno_sha2_hwcap.so" "$@"; }

# The printer tests are left out: their GBK helper converts through iconv,
# and the cross C library (libc6-arm64-cross) brings no gconv modules. They
# run in make test and under Wine.
echo "== unit tests on a processor with the SHA-2 instructions (qemu -cpu max) =="
ATM_EXPECT_ENGINE=arm64-sha2 run_max "$build/tests/unit_tests" --gtest_filter='-Printer.*'

run_max "$build/tests/engine_restrict_test"

echo "== digest tests with the SHA-2 instructions hidden =="
ATM_EXPECT_ENGINE=portable run_no_sha2 "$build/tests/unit_tests" \
  --gtest_filter='EachEngine.*:EngineChoice.*:StoredForm.*'

echo "== a whole visit: login, deposit 50, card return =="
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp demo-accounts/*.txt "$scratch/"
atm="$PWD/$build/atm"
(cd "$scratch" && printf '123456\n1234\r1\n50\n6\n' | run_max "$atm" >visit1.out 2>&1)

# The account file: number, a fresh stored form, balance 150, CR LF ends; the
# stored form is checked with Python's own PBKDF2 when Python is there.
check_account() {
  local file=$1 balance=$2
  mapfile -t lines < <(tr -d '\r' <"$file")
  [ "${#lines[@]}" -eq 3 ] && [ "${lines[0]}" = 123456 ] && [ "${lines[2]}" = "$balance" ] &&
    [[ "${lines[1]}" == '$pbkdf2-sha256$i=600000$'* ]] && [ "$(grep -c $'\r$' "$file")" -eq 3 ] ||
    { echo "unexpected account file:"; cat -A "$file"; exit 1; } >&2
  if command -v python3 >/dev/null 2>&1; then
    python3 - "${lines[1]}" <<'PY'
import base64, hashlib, sys
_, _, count, salt, key = sys.argv[1].split('$')
unb64 = lambda s: base64.b64decode(s + '=' * (-len(s) % 4))
derived = hashlib.pbkdf2_hmac('sha256', b'1234', unb64(salt), int(count[2:]), 32)
sys.exit(0 if derived == unb64(key) else 'the stored form does not verify password 1234')
PY
  fi
}
check_account "$scratch/123456.txt" 150
echo "123456.txt after the visit: balance 150, stored form of 1234 with 600000 iterations"

echo "== a second visit on the processor without SHA-2: login with the stored form, deposit 25 =="
(cd "$scratch" && printf '123456\n1234\r1\n25\n6\n' | run_no_sha2 "$atm" >visit2.out 2>&1)
check_account "$scratch/123456.txt" 175
echo "123456.txt after the second visit: balance 175"
