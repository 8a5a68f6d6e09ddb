#!/usr/bin/env bash
# Instruction printing: P prints INSTRUCT.DOC and CATALOG whole and restarts at
# the title; S stops a long printout part-way, and the program restarts.
source "$(dirname "$0")/shell_common.sh"

start_quorvel
to_menu c
send '!'
wait_for "Press P to print instructions (Q to quit)."
send p
wait_for "Enter monitor type:" 30
expected=$( (printf '\x12'; cat "$WORK/INSTRUCT.DOC" "$WORK/CATALOG") | md5sum)
[[ "$(md5sum < "$PRINTER")" == "$expected" ]] || fail "the printout is not INSTRUCT.DOC then CATALOG"

# Q at the prompt restarts without printing: nothing is added, the menu's
# byte 18 waiting for the next printout.
size_before=$(stat -c %s "$PRINTER")
send m
wait_for "Print instructions"
send '!'
wait_for "Press P to print instructions (Q to quit)."
send Q
wait_for "Enter monitor type:"
(($(stat -c %s "$PRINTER") == size_before)) || fail "Q printed something"
size_before=$(stat -c %s "$PRINTER")

# A long document stopped with S.
seq -f 'instruction line %g' 1 1000000 | sed 's/$/\r/' > "$WORK/INSTRUCT.DOC"
send m
wait_for "Print instructions"
send '!'
wait_for "Press P to print instructions (Q to quit)."
send P
wait_for "Press S to stop printout."
send S
wait_for "Enter monitor type:" 30
printed=$(tail -c +$((size_before + 2)) "$PRINTER" | grep -ac 'instruction line' || true)
((printed < 1000000)) || fail "S did not stop the printout ($printed lines)"
echo "ok ($printed lines printed before S)"
