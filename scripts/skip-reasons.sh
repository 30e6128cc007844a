#!/usr/bin/env bash
# Prints each test that the last ctest run in BUILD_DIR skipped, with the
# reason the test gave (CTest itself shows only "Skipped").
#   usage: scripts/skip-reasons.sh BUILD_DIR
set -u
log="${1:-build}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); name = $0; next }
  /: Skipped$/ { reading = 1; reason = ""; next }
  reading && /^\[  SKIPPED \]/ { reading = 0; printf "skipped: %s: %s\n", name, reason; count++; next }
  reading { reason = reason (reason == "" ? "" : " ") $0 }
  END { if (count > 0) printf "%d test(s) skipped, each with its reason above\n", count }
' "$log"
