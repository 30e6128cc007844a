#!/usr/bin/env bash
# `make run`: starts the teller machine PROGRAM in the folder DEMO, made on
# first use from the account files of ACCOUNTS. Usage:
#   run-demo.sh PROGRAM DEMO ACCOUNTS
# Ctrl-C ends the machine, and with it this script and make, with status 0.
# The machine runs as a job of its own (job control, `set -m`) that has the
# terminal to itself, so that Ctrl-C reaches the machine alone and never the
# make that started this script (which would end with "Interrupt", status
# 130).
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
demo=$2
accounts=$3
if [ ! -d "$demo" ]; then
  mkdir "$demo" && cp "$accounts"/*.txt "$demo"/ || exit 1
fi
cd "$demo" || exit 1
[ -t 0 ] && set -m
# A trap (not an ignored signal, which the machine would inherit) keeps this
# script going when the machine's job ends by Ctrl-C.
trap ':' INT
"$program"
status=$?
# 130: ended by Ctrl-C (SIGINT), the way a user stops it.
[ "$status" -eq 130 ] && exit 0
exit "$status"
