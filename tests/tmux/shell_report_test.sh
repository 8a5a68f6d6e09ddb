#!/usr/bin/env bash
# The typical request: C, P, 11-11, BALANCE, M. The printout arrives and ends in
# a form feed, LEDGTEMP.DAT is gone and the menu is back; the report runs again
# in year-to-date mode; then Q and ENTER end the program with the terminal restored.
source "$(dirname "$0")/shell_common.sh"

# Outside a terminal: one line pointing to the batch mode, status 2.
status=0
"$QUORVEL" < /dev/null > "$WORK/out" 2> "$WORK/err" || status=$?
[[ $status == 2 ]] || fail "without a terminal the exit status is $status"
[[ $(wc -l < "$WORK/err") == 1 ]] && grep -qF "quorvel run" "$WORK/err" || fail "message: $(cat "$WORK/err")"
"$QUORVEL" --version | grep -q '^quorvel ' || fail "--version"
"$QUORVEL" --help | grep -qF 'quorvel run' || fail "--help"

start_quorvel
to_menu c
[[ "$(row 2)" == *"QUORVEL REPORT SYSTEM  vB.3"* ]] || fail "menu title"
to_question_2
[[ "$(capture)" == *BALANCE.REP* ]] || fail "the listing names BALANCE.REP"
type_text BALANCE
send Enter
wait_for "Month or Year to date (M/Y)?"
type_text M
wait_for "Print instructions" 30
[[ -s "$PRINTER" ]] || fail "no printout"
size=$(stat -c %s "$PRINTER")
((size > 20)) || fail "printout too short ($size bytes)"
# The run ends in a form feed and a line end; the menu's byte 18 waits for the next printout.
[[ "$(tail -c 3 "$PRINTER" | od -An -tx1 | tr -d ' \n')" == "0c0d0a" ]] || fail "printout ending"
[[ "$(head -c 1 "$PRINTER" | od -An -tx1 | tr -d ' \n')" == "12" ]] || fail "the menu's byte 18 does not begin the printout"
[[ ! -e "$WORK/LEDGTEMP.DAT" ]] || fail "LEDGTEMP.DAT left behind"

# Year to date, lower-case answers.
to_question_2
type_text balance
send Enter
wait_for "Month or Year to date (M/Y)?"
type_text y
wait_for "Print instructions" 30
((  $(stat -c %s "$PRINTER") > size )) || fail "second printout missing"
[[ ! -e "$WORK/LEDGTEMP.DAT" ]] || fail "LEDGTEMP.DAT left behind after the second run"

send q
wait_for "Press ENTER to conclude program"
type_text "bye"
send Enter
check_restored "Q and ENTER"
status=$(wait_exit)
[[ "$status" == 0 ]] || fail "exit status $status"
! capture | grep -qF "Press ENTER to conclude program" || fail "the program's screen was not cleared away"
echo "ok"
