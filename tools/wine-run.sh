#!/usr/bin/env bash
# Runs one Windows program under Wine for CTest (the cross build's test emulator), bounded in time.
# Wine may start its desktop and service processes along with the program; they inherit the
# program's output and outlive it. Through a file rather than the caller's pipe, the caller sees
# the end of the output as soon as the program itself has ended.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
timeout 600 wine "$@" </dev/null >"$out" 2>&1
status=$?
cat "$out"
exit $status
