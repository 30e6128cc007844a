#!/usr/bin/env bash
# Makes sure the test dependencies are installed: GoogleTest (required), the
# OpenSSL headers (for the cross-check of the password digest), strace (for
# the crash-point sweep), PostgreSQL with libpq's headers (for the database
# engine and its tests, which start a throwaway server), PgBouncer (whose
# throwaway pooler the database's crowd test also runs through) and
# pg_auto_failover (pg_autoctl and the extension of the installed server's
# major version, for `make test-failover`'s formation); with the
# argument "fuzz", clang and its libFuzzer runtime instead. Installs them from
# the distribution's packages when it can. With CI=true, any of them still
# missing fails (elsewhere the tests that need it skip, saying why).
set -u

install() {
  command -v apt-get >/dev/null 2>&1 || return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || return 0
    sudo="sudo"
  fi
  echo "Installing $* ..."
  $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >/dev/null
}

if [ "${1:-}" = "fuzz" ]; then
  have_fuzzer() {
    command -v clang++ >/dev/null 2>&1 &&
      echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - 2>/dev/null
  }
  have_fuzzer || install clang libclang-rt-14-dev || install clang libclang-rt-dev
  have_fuzzer && exit 0
  echo "clang with libFuzzer is missing. Install it with:  sudo apt-get install clang libclang-rt-14-dev" >&2
  exit 1
fi

have_gtest() { [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ]; }
have_openssl() { [ -f /usr/include/openssl/evp.h ]; }
have_libpq() { [ -f /usr/include/postgresql/libpq-fe.h ]; }
have_postgres() { compgen -G "/usr/lib/postgresql/*/bin/initdb" >/dev/null; }
# The newest PostgreSQL installed (the tests' servers are of that major).
pg_major() {
  local bin
  for bin in /usr/lib/postgresql/*/bin/initdb; do [ -x "$bin" ] && basename "$(dirname "$(dirname "$bin")")"; done |
    sort -n | tail -1
}
have_autoctl() { [ -x /usr/bin/pg_autoctl ]; }
have_autofailover() { local m; m=$(pg_major); [ -n "$m" ] && [ -f "/usr/share/postgresql/$m/extension/pgautofailover.control" ]; }

missing=()
have_gtest || missing+=(libgtest-dev)
have_openssl || missing+=(libssl-dev)
command -v strace >/dev/null 2>&1 || missing+=(strace)
have_libpq || missing+=(libpq-dev)
have_postgres || missing+=(postgresql)
[ -x /usr/sbin/pgbouncer ] || missing+=(pgbouncer)
have_autoctl || missing+=(pg-auto-failover-cli)
if have_postgres && ! have_autofailover; then missing+=("postgresql-$(pg_major)-auto-failover"); fi
[ ${#missing[@]} -eq 0 ] && exit 0

install "${missing[@]}"
# A server installed just now: the extension of its major version.
if have_postgres && ! have_autofailover; then install "postgresql-$(pg_major)-auto-failover"; fi

if ! have_gtest; then
  echo "GoogleTest is missing. Install it with:  sudo apt-get install libgtest-dev" >&2
  exit 1
fi
still=0
have_openssl || { echo "note: libssl-dev is missing; the OpenSSL cross-check test is left out." >&2; still=1; }
command -v strace >/dev/null 2>&1 || { echo "note: strace is missing; the crash-point sweeps are skipped." >&2; still=1; }
have_libpq || { echo "note: libpq-dev is missing; the programs are built without the database engine." >&2; still=1; }
have_postgres || { echo "note: PostgreSQL is missing; the database engine's tests are skipped." >&2; still=1; }
[ -x /usr/sbin/pgbouncer ] || { echo "note: pgbouncer is missing; the test through a connection pooler fails." >&2; still=1; }
have_autoctl || { echo "note: pg_autoctl is missing (pg-auto-failover-cli); make test-failover's tests are skipped." >&2; still=1; }
if have_postgres && ! have_autofailover; then
  echo "note: postgresql-$(pg_major)-auto-failover is missing; make test-failover's tests are skipped." >&2; still=1
fi
# In CI every part of the suite must run: a missing tool fails the run.
if [ "$still" -ne 0 ] && [ "${CI:-}" = "true" ]; then
  echo "CI=true: the tests need every package above; install them and run again." >&2
  exit 1
fi
exit 0
