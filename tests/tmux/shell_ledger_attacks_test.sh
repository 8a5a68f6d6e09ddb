#!/usr/bin/env bash
# The scratch file planted as a symlink to the account file, then a FIFO in
# place of the transaction file: each run ends on the general error screen
# (bad file name at the opening of its file), ENTER returns to the menu, and
# the account file is byte for byte as it was.
source "$(dirname "$0")/shell_common.sh"

cp "$WORK/11-11.ACC" "$WORK/accounts.before"
ln -s 11-11.ACC "$WORK/LEDGTEMP.DAT"

start_quorvel
to_menu m
to_question_2
type_text BALANCE
send Enter
wait_for "Month or Year to date (M/Y)?"
type_text Y
wait_for "has occurred in" 30
[[ "$(row 2)" == "Error 64  has occurred in 103"* ]] || fail "error line: $(row 2)"
send Enter
wait_for "Print instructions"
cmp -s "$WORK/11-11.ACC" "$WORK/accounts.before" || fail "the account file was written"
[[ -L "$WORK/LEDGTEMP.DAT" ]] || fail "the symlink was replaced"

rm -f "$WORK/LEDGTEMP.DAT" "$WORK/11-11.TRN"
mkfifo "$WORK/11-11.TRN"
to_question_2
type_text BALANCE
send Enter
wait_for "Month or Year to date (M/Y)?"
type_text M
wait_for "has occurred in" 10
[[ "$(row 2)" == "Error 64  has occurred in 102"* ]] || fail "error line: $(row 2)"
send Enter
wait_for "Print instructions"
cmp -s "$WORK/11-11.ACC" "$WORK/accounts.before" || fail "the account file changed"
echo "ok"
