#!/usr/bin/env bash
# Makes sure the test dependencies are installed: GoogleTest (required) and
# the OpenSSL headers (for the cross-check of the password digest). Installs
# them from the distribution's packages when it can.
set -u

have_gtest() { [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ]; }
have_openssl() { [ -f /usr/include/openssl/evp.h ]; }

missing=()
have_gtest || missing+=(libgtest-dev)
have_openssl || missing+=(libssl-dev)
[ ${#missing[@]} -eq 0 ] && exit 0

if command -v apt-get >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1 && sudo="sudo"
  if [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; then
    echo "Installing ${missing[*]} ..."
    $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
fi

if ! have_gtest; then
  echo "GoogleTest is missing. Install it with:  sudo apt-get install libgtest-dev" >&2
  exit 1
fi
have_openssl || echo "note: libssl-dev is missing; the OpenSSL cross-check test is left out." >&2
exit 0
