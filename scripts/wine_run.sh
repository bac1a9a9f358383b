#!/usr/bin/env bash
# Runs a Windows program under the Wine loader given; the Windows builds' emulator
# (CMAKE_CROSSCOMPILING_EMULATOR in cmake/toolchain-*-mingw.cmake), so every test and every
# test listing goes through it.
#   scripts/wine_run.sh LOADER PROGRAM [ARGUMENT...]
# The program runs once more only when Wine failed to start it, which has happened under load
# (an exit after 0.05 s with no output), and which says nothing about the program. That is
# recognised as: a non-zero status, and not one line of the program's own in its output, which
# is empty or holds only the Wine loader's messages ("wine: ...", "wine client error ..."), none
# of them the report of an unhandled exception (Wine's report for a program that started and
# then crashed). A program that started writes first: the test programs' GoogleTest banner is
# flushed before their first test runs. Any other failure stands, and so does a second one.
# Every repeat writes a line starting "wine_run: repeating" to stderr; the test scripts show
# these lines from ctest's log (scripts/ctest_notes.sh), since a test that then passes shows no
# output.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# The program's stdout and stderr pass through as they come, and both are kept in $log.
run() {
    : >"$log"
    { "$@" 2>&1 1>&3 3>&- | tee -a "$log" >&2; } 3>&1 | tee -a "$log"
}

run "$@"
status=$?
if [ "$status" != 0 ] &&
    ! grep -v -q -e '^wine: ' -e '^wine client error' -e '^[[:space:]]*$' "$log" &&
    ! grep -q -e 'Unhandled' "$log"; then
    output=$(head -c 300 "$log" | tr -s '\r\n' '  ')
    echo "wine_run: repeating ${2##*/}: Wine did not start it (status $status," \
        "output: ${output:-none})" >&2
    run "$@"
    status=$?
fi
exit "$status"
