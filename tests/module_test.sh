#!/usr/bin/env bash
# The database engine as a module loaded at run time:
#  1. what each program maps: a folder visit and every --version load neither
#     the module nor libpq; a program whose ATM_BANK names a database loads
#     both (so the check sees a load when there is one);
#  2. one copy of the shared libraries' state: the module defines none of the
#     symbols of the libraries the programs hold (the bank's base, the
#     console, money, the digest, the platform layer), so the Ctrl-Z hold
#     count, the long-wait notice, the operator's notes, the language and the
#     SHA-256 engine's choice it uses are the program's own;
#  3. a module that cannot be loaded (missing, not a module, one without this
#     version's entry): the machine says so naming the file and the system's
#     words, with status 1, and the version line says why too.
# Usage: module_test.sh BUILD_FOLDER SOURCE_FOLDER MODULE FROM_PROGRAM STATIC_LIBRARY...
# (FROM_PROGRAM: the installed module's folder relative to the programs'.)
set -u
build=$1
source=$2
module=$3
fromProgram=$4
shift 4
# Chinese texts in UTF-8, whatever the caller's locale.
export LC_ALL=C
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# An address nothing answers: only the module's loading is looked at.
nowhere='postgresql://127.0.0.1:1/none?connect_timeout=1'

# The shared objects a run loaded, as the dynamic loader reports them.
loaded() { grep -oE 'file=[^ ]+' "$1" | sed 's/^file=//' | sort -u; }

# ---- 1. What each program maps ----
cp "$source"/demo-accounts/*.txt "$scratch/"
# name | ATM_BANK | program and arguments | input | loads the module (1) or not (0)
rows=(
  "atm --version on the folder||$build/atm --version||0"
  "atm_debug --version on the folder||$build/atm_debug --version||0"
  "atm_admin --version on the folder||$build/atm_admin --version||0"
  "a folder visit: balance, card back||$build/atm_fast|123456\n1234\r3\n6\n|0"
  "the operator's list of the folder||$build/atm_admin list||0"
  "atm --version on a database|$nowhere|$build/atm --version||1"
  "atm_admin --version on a database|$nowhere|$build/atm_admin --version||1"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name bank command input loads <<<"$row"
  log="$scratch/ld.log"
  # shellcheck disable=SC2086  # the command is its words
  out=$(cd "$scratch" && printf "$input" | ATM_BANK=$bank LD_DEBUG=files LD_DEBUG_OUTPUT="$log" $command 2>&1)
  files=$(cat "$log".* 2>/dev/null | loaded "/dev/stdin")
  rm -f "$log".*
  [ -n "$files" ] || { fail "$name: the loader reported nothing (LD_DEBUG)"; continue; }
  mapsModule=0
  grep -q 'atm_bank_postgres\.so$' <<<"$files" && mapsModule=1
  mapsLibpq=0
  grep -q 'libpq\.so' <<<"$files" && mapsLibpq=1
  [ "$mapsModule" = "$loads" ] || fail "$name: module loaded $mapsModule, expected $loads:
$files"
  [ "$mapsLibpq" = "$loads" ] || fail "$name: libpq loaded $mapsLibpq, expected $loads:
$files"
  # Loaded, and bound to this program: the version line names no problem.
  if grep -qF '模块无法加载' <<<"$out"; then fail "$name: the module did not load: $out"; fi
done

# ---- 2. One copy of the shared libraries' state ----
command -v nm >/dev/null || fail "nm is missing (binutils)"
shared=$(for library in "$@"; do nm -g --defined-only "$library" 2>/dev/null; done |
  awk 'NF == 3 && $2 ~ /^[TDBR]$/ { print $3 }' | sort -u)
[ -n "$shared" ] || fail "no symbols read from the libraries: $*"
own=$(nm -D --defined-only "$module" | awk 'NF == 3 { print $3 }' | sort -u)
[ -n "$own" ] || fail "no symbols read from $module"
twice=$(comm -12 <(echo "$shared") <(echo "$own"))
[ -z "$twice" ] || fail "the module defines symbols the programs hold too (two copies at run time):
$(echo "$twice" | c++filt | head -20)"
# The state named above, by name: each is the program's, used from it.
for symbol in 'platform::deferStops()' 'bank::longWaitNotice()' 'bank::noteForOperator(' 'language::english()'; do
  nm -D --defined-only "$build/atm" | c++filt | grep -qF " $symbol" || fail "atm does not export $symbol"
  nm -D --undefined-only "$module" | c++filt | grep -qF "$symbol" ||
    fail "the module does not take $symbol from the program"
done

# ---- 3. A module that cannot be loaded ----
libm=$(ldd "$build/atm" | awk '/libm\.so/ { print $3 }')
# name | what lies beside the program as the module | words of the system expected
cases=(
  "missing||No such file"
  "not a module|text|invalid ELF header"
  "a module without this version's entry|$libm|undefined symbol: atm_bank_postgres_open_"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name content words <<<"$case"
  alone="$scratch/alone"
  rm -rf "$alone" && mkdir -p "$alone"
  cp "$build/atm" "$alone/atm"
  case "$content" in
    "") expected=$(realpath -m "$alone/$fromProgram/atm_bank_postgres.so") ;;
    text) printf 'not a module, %0200d\n' 0 >"$alone/atm_bank_postgres.so"; expected="$alone/atm_bank_postgres.so" ;;
    *) cp "$content" "$alone/atm_bank_postgres.so"; expected="$alone/atm_bank_postgres.so" ;;
  esac
  err=$( (cd "$scratch" && ATM_BANK=$nowhere "$alone/atm" </dev/null) 2>&1 >/dev/null)
  status=$?
  [ "$status" = 1 ] || fail "$name: status $status, not 1"
  grep -qF "无法加载银行引擎的模块 $expected" <<<"$err" || fail "$name: the message does not name $expected: $err"
  grep -qF "$words" <<<"$err" || fail "$name: the message lacks \"$words\": $err"
  version=$(cd "$scratch" && ATM_BANK=$nowhere "$alone/atm" --version)
  grep -qF "PostgreSQL（模块无法加载：" <<<"$version" && grep -qF "$words" <<<"$version" ||
    fail "$name: the version line does not say why: $version"
done

[ "$failed" = 0 ] && echo "module: loaded only for a database, one copy of the shared state, refusals clear"
exit "$failed"
