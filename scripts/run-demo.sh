#!/usr/bin/env bash
# `make run`: starts the teller machine PROGRAM in the folder DEMO, made on
# first use from the account files of ACCOUNTS. Usage:
#   run-demo.sh PROGRAM DEMO ACCOUNTS
# The machine gets this script's standard input, output and error as they
# are (`make run 2>&1 | tee log` and `make run 2>err.log` included), as
# `cd DEMO && PROGRAM` would. Ctrl-C ends the machine, and with it this
# script and make, with status 0.
#
# At a terminal the machine runs as a job of its own (job control, `set -m`)
# in the terminal's foreground, so that Ctrl-C reaches the machine alone and
# never the make that started this script (which would end with
# "Interrupt", status 130). Bash hands the terminal to a job through its own
# standard error, so while the machine runs that is the terminal of standard
# input; the machine itself is given the standard error this script was
# given. Without it a job whose standard error is a pipe or a file never
# gets the terminal, and stops (SIGTTIN) at its first read.
set -u
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
demo=$2
accounts=$3
if [ ! -d "$demo" ]; then
  mkdir "$demo" && cp "$accounts"/*.txt "$demo"/ || exit 1
fi
cd "$demo" || exit 1
exec 3>&2
if [ -t 0 ]; then
  exec 2<&0
  set -m
fi
# A trap (not an ignored signal, which the machine would inherit) keeps this
# script going when the machine's job ends by Ctrl-C.
trap ':' INT
"$program" 2>&3 3>&-
status=$?
exec 2>&3 3>&-
# 130: ended by Ctrl-C (SIGINT), the way a user stops it.
[ "$status" -eq 130 ] && exit 0
exit "$status"
