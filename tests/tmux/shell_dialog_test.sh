#!/usr/bin/env bash
# The dialog's keys and mistakes: F1 and F2 in each question, a wrong ledger
# name, a wrong report name, a wrong mode.
source "$(dirname "$0")/shell_common.sh"

start_quorvel
to_menu m

# Question 1: F2 only beeps (the question stays and still takes the ledger
# name), F1 goes to the menu.
send P
wait_for "Enter ledger file name (MM-YY ie 03-89):"
wait_for "F1-EXIT  F2-BACK"
before=$(settled_bells)
send F2
wait_bells $((before + 1))
[[ "$(capture)" == *"Enter ledger file name"* ]] || fail "F2 in question 1 left the question"
type_text 1111
wait_for "Enter report name:"
(($(settled_bells) == before + 1)) || fail "$(($(bells) - before)) bells for F2 in question 1 and a good name, not 1"
send F1
wait_for "Print instructions"

# A wrong ledger name: the message on row 20, question 1 again.
send P
wait_for "Enter ledger file name (MM-YY ie 03-89):"
type_text 1289
wait_for "Incorrect file name.  Try again."
[[ "$(row 20)" == *"Incorrect file name.  Try again."* ]] || fail "message not on row 20"
[[ "$(capture)" == *"Enter ledger file name"* ]] || fail "question 1 not asked again"

# Question 2: F2 back to question 1 (over the listing), then F1 from question 2.
type_text 1111
wait_for "Enter report name:"
send F2
wait_for "Enter ledger file name (MM-YY ie 03-89):"  # written over the listing screen
type_text 1111
wait_for "Enter report name:"
send F1
wait_for "Print instructions"

# A wrong report name: the listing and question 2 again, whose field then
# takes the next name typed.
question_2_shows() { capture | grep -F "Enter report name:" | grep -qF -- "$1"; }
to_question_2
type_text NOSUCH
send Enter
wait_gone NOSUCH
wait_for "Enter report name:"
type_text BALANCE
wait_until 10 "question 2's field to show BALANCE" question_2_shows BALANCE
[[ "$(capture)" != *"Month or Year"* ]] || fail "a wrong report name passed"

# Question 3: a wrong mode beeps and leaves the question, F2 back to question
# 2, F1 to the menu.
send Enter
wait_for "Month or Year to date (M/Y)?"
before=$(settled_bells)
type_text X
wait_bells $((before + 1))
[[ "$(capture)" == *"Month or Year to date (M/Y)?"* ]] || fail "a wrong mode left question 3"
send F2
wait_gone "Month or Year"
wait_for "Enter report name:"
type_text BALANCE
send Enter
wait_for "Month or Year to date (M/Y)?"
send F1
wait_for "Print instructions"
(($(settled_bells) == before + 1)) || fail "$(($(bells) - before)) bells from the wrong mode to the menu, not 1"
[[ ! -e "$WORK/LEDGTEMP.DAT" ]] || fail "no report should have run"
echo "ok"
