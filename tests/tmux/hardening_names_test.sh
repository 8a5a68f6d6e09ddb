#!/usr/bin/env bash
# Hostile names met by the interactive program: a FIFO in place of the
# account file, the report file or INSTRUCT.DOC is answered at once, as a
# missing file is (the dialog's message, the printer-trouble screen), never
# waited on; LPT1.PRN is opened afresh for each report, so one moved away is
# made anew; and LPT1.PRN leading into the books is the error screen, never a
# byte written into them. The ledger files are byte for byte the same at the end.
# Usage: hardening_names_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
quorvel=$build/quorvel
[[ -x $quorvel ]] || { echo "FAIL: $quorvel is not built" >&2; exit 1; }
tmux_socket=quorvel-hardening-names-$$
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
cp "$source_dir/sample/11-11.ACC" "$source_dir/sample/11-11.TRN" "$books/"
printf 'PH,1\r\nPA,1,###,###.##\r\nLF\r\n' > "$books/ONE.REP"
mkfifo "$books/22-22.ACC" "$books/PIPE.REP" "$books/INSTRUCT.DOC"
(cd "$books" && sha256sum 11-11.ACC 11-11.TRN > "$work/ledger.sum")
check_ledger() { (cd "$books" && sha256sum -c --quiet "$work/ledger.sum") || fail "$1: a ledger file changed"; }

# The program in the books directory, printing to its own LPT1.PRN there.
start_pane "cd $books; ulimit -c 0; TERM=xterm-256color env -u QUORVEL_PRINTER $quorvel; exec sleep 600"
wait_for "Enter monitor type"
tm send-keys -t probe c
wait_for "Print report"

# --- A FIFO as the account file: the message on row 20, the question again -----
tm send-keys -t probe p
wait_for "Enter ledger file name"
tm send-keys -t probe 2 2 2 2
wait_for "Incorrect file name.  Try again."
[[ $(screen_row 20 | sed 's/^ *//; s/ *$//') == "Incorrect file name.  Try again." ]] ||
    fail "the message is not on row 20: '$(screen_row 20)'"
screen_row 5 | grep -q "Enter ledger file name (MM-YY ie 03-89): ..-..\$" ||
    fail "question 1 is not asked again with an empty field: '$(screen_row 5)'"

# --- A FIFO as the report file: the question again, and not in the listing ------
tm send-keys -t probe 1 1 1 1
wait_for "Enter report name:"
! screen_text | grep -qF "PIPE.REP" || fail "a FIFO is listed as a report file"
tm send-keys -t probe PIPE Enter
sleep 0.3
! screen_text | grep -qF "Month or Year to date" || fail "a FIFO passed the report name test"
screen_text | grep "Enter report name:" | grep -qv PIPE || fail "question 2 is not asked again with an empty field"
tm send-keys -t probe ONE Enter
wait_for "Month or Year to date"
tm send-keys -t probe m
wait_for "Print report"
check_ledger "FIFO names in the dialog"

# --- LPT1.PRN moved away between reports is made anew ----------------------------
wait_file "$books/LPT1.PRN"
grep -qa "CASH ON HAND" "$books/LPT1.PRN" || fail "the first report did not reach LPT1.PRN"
mv "$books/LPT1.PRN" "$work/FIRST.PRN"
first=$(sha256sum < "$work/FIRST.PRN")
run_month() {
    to_report_mode ONE
    tm send-keys -t probe m
}
run_month
wait_for "Print report"
wait_file "$books/LPT1.PRN"
grep -qa "CASH ON HAND" "$books/LPT1.PRN" || fail "the second report did not make a new LPT1.PRN"
[[ $(sha256sum < "$work/FIRST.PRN") == "$first" ]] || fail "the second report went into the moved printer file"

# --- LPT1.PRN a link into the books: the error screen, the books untouched -------
rm "$books/LPT1.PRN"
ln -s 11-11.ACC "$books/LPT1.PRN"
run_month
wait_for "Press ENTER to continue."
screen_row 2 | grep -q "^Error 70  has occurred in 551 " || fail "error screen row 2: '$(screen_row 2)'"
tm send-keys -t probe Enter
wait_for "Error 70  has occurred in 556 "  # the menu's byte 18, refused in its turn
rm "$books/LPT1.PRN"
tm send-keys -t probe Enter
wait_for "Print report"
[[ -f $books/LPT1.PRN && ! -L $books/LPT1.PRN ]] || fail "LPT1.PRN was not made anew after the link went"
check_ledger "LPT1.PRN linked to the account file"

# --- A FIFO as INSTRUCT.DOC: the printer-trouble screen, then the restart ------
tm send-keys -t probe '!'
wait_for "Press P to print instructions"
tm send-keys -t probe p
wait_for "Something is preventing printout."
tm send-keys -t probe Enter
wait_for "Enter monitor type"
tm send-keys -t probe c
wait_for "Print report"

tm send-keys -t probe q
wait_for "Press ENTER to conclude program"
check_ledger "the whole session"
echo "hardening names: FIFO inputs answered at once, LPT1.PRN made anew, links into the books refused"
