#!/usr/bin/env bash
# A report with a command error (trace, both messages, ENTER, the menu, the
# scratch file kept) and a run-time failure (a total above 1000: the general
# error screen, ENTER, the menu).
source "$(dirname "$0")/shell_common.sh"

printf 'PH,1\r\nLF\r\nXX\r\n' > "$WORK/BADCMD.REP"
printf 'AA,1,1001\r\n' > "$WORK/BIGTOTAL.REP"

start_quorvel
to_menu m
to_question_2
type_text BADCMD
send Enter
wait_for "Month or Year to date (M/Y)?"
type_text M
wait_for "Please check your report command file for errors." 30
screen=$(capture)
[[ "$screen" == *"XX COMMAND LINE ERROR OCCURS IN LINE # 3"* ]] || fail "command error line"
[[ "$screen" == *"PH  1 "* ]] || fail "trace of PH"
[[ "$(row 24)" == *"Press ENTER to continue."* ]] || fail "ENTER prompt"
send Enter
wait_for "Print instructions"
[[ -e "$WORK/LEDGTEMP.DAT" ]] || fail "LEDGTEMP.DAT should stay after a command error"
[[ $(stat -c %s "$WORK/LEDGTEMP.DAT") == 10000 ]] || fail "LEDGTEMP.DAT should hold 1000 records"
contains_bytes "$PRINTER" '\f\r\n' || fail "no form feed after the command error"

rm -f "$WORK/LEDGTEMP.DAT"
to_question_2
type_text BIGTOTAL
send Enter
wait_for "Month or Year to date (M/Y)?"
type_text M
wait_for "has occurred in" 30
[[ "$(row 2)" == "Error 9  has occurred in"* ]] || fail "error line: $(row 2)"
[[ "$(row 3)" == "properly, or a disk error has happened, or you are missing a file," ]] || fail "row 3"
[[ "$(row 6)" == "Please call technical support if you need assistance." ]] || fail "row 6"
[[ "$(row 24)" == *"Press ENTER to continue."* ]] || fail "ENTER prompt"
# A key other than ENTER beeps once and leaves the error screen; ENTER then
# brings the menu, with no more bells.
before=$(settled_bells)
send x
wait_bells $((before + 1))
[[ "$(capture)" == *"has occurred in"* ]] || fail "a key other than ENTER left the error screen"
send Enter
wait_for "Print instructions"
(($(settled_bells) == before + 1)) || fail "$(($(bells) - before)) bells for x and ENTER on the error screen, not 1"
[[ -e "$WORK/LEDGTEMP.DAT" ]] || fail "LEDGTEMP.DAT should stay after a run-time failure"
echo "ok"
