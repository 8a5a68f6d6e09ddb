#!/usr/bin/env bash
# The dialog's keys and mistakes: F1 and F2 in each question, a wrong ledger
# name, a wrong report name, a wrong mode.
source "$(dirname "$0")/shell_common.sh"

start_quorvel
to_menu m

# Question 1: F2 only beeps (the question stays), F1 goes to the menu.
send P
wait_for "Enter ledger file name (MM-YY ie 03-89):"
wait_for "F1-EXIT  F2-BACK"
send F2
sleep 0.2
[[ "$(capture)" == *"Enter ledger file name"* ]] || fail "F2 in question 1 left the question"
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

# A wrong report name: the listing and question 2 again.
to_question_2
type_text NOSUCH
send Enter
wait_gone NOSUCH
wait_for "Enter report name:"
sleep 0.2
[[ "$(capture)" != *"Month or Year"* ]] || fail "a wrong report name passed"

# Question 3: a wrong mode beeps, F2 back to question 2, F1 to the menu.
type_text BALANCE
send Enter
wait_for "Month or Year to date (M/Y)?"
type_text X
sleep 0.2
[[ "$(capture)" == *"Month or Year to date (M/Y)?"* ]] || fail "a wrong mode left question 3"
send F2
wait_gone "Month or Year"
wait_for "Enter report name:"
type_text BALANCE
send Enter
wait_for "Month or Year to date (M/Y)?"
send F1
wait_for "Print instructions"
[[ ! -e "$WORK/LEDGTEMP.DAT" ]] || fail "no report should have run"
echo "ok"
