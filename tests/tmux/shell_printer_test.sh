#!/usr/bin/env bash
# A printer that refuses bytes: every entry of the menu ends on the general
# error screen, and nowhere else; once the destination can be written, ENTER
# brings the menu back.
source "$(dirname "$0")/shell_common.sh"

# /dev/full refuses every byte: the error screen, ENTER, the error screen again.
start_quorvel /dev/full
wait_for "Enter monitor type:"
send m
wait_for "has occurred in"
[[ "$(row 2)" == "Error"*"has occurred in"* ]] || fail "error line"
[[ "$(capture)" != *"Print instructions"* ]] || fail "the menu showed"
# ENTER goes to the menu, whose byte is refused again: the error screen is
# shown anew, with its three bells.
before=$(settled_bells)
send Enter
wait_bells $((before + 3))
wait_for "has occurred in"
[[ "$(capture)" != *"Print instructions"* ]] || fail "the menu showed after ENTER"
tm kill-server

# A directory in the printer's place: refused until it is removed.
mkdir "$WORK/printer.dir"
start_quorvel "$WORK/printer.dir"
wait_for "Enter monitor type:"
send m
wait_for "has occurred in"
rmdir "$WORK/printer.dir"
send Enter
wait_for "Print instructions"
[[ "$(od -An -tx1 "$WORK/printer.dir" | tr -d ' \n')" == "12" ]] || fail "byte 18 not sent after recovery"
send q
wait_for "Press ENTER to conclude program"
send Enter
[[ "$(wait_exit)" == 0 ]] || fail "exit status"
echo "ok"
