#!/usr/bin/env bash
# Hostile names met by the interactive program: a FIFO in place of the
# account file, the report file or INSTRUCT.DOC is answered at once, as a
# missing file is (the dialog's message, the installed INSTRUCT.DOC printed in
# its place), never waited on; LPT1.PRN is opened afresh for each report, so one moved away is
# made anew; and LPT1.PRN leading into the books is the error screen, never a
# byte written into them. The ledger files are byte for byte the same after each.
#
# Each scenario is a function scenario_NAME below, with a program of its own;
# CTest runs each as an entry of its own.
# Usage: hardening_names_test.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
shift 2
quorvel=$build/quorvel
[[ -x $quorvel ]] || { echo "FAIL: $quorvel is not built" >&2; exit 1; }
tmux_socket=hardening-names
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

sample_books "$source_dir/sample" 'PH,1\r\nPA,1,###,###.##\r\nLF\r\n'

# The program in the books directory, printing to its own LPT1.PRN there.
start_program() {
    launch "$books" "unset QUORVEL_PRINTER" "$quorvel"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
    wait_for "Print report"
}

run_month() {
    to_report_mode ONE
    tm send-keys -t probe m
}

printed_report() { grep -qa "CASH ON HAND" "$1"; }

scenario_fifo_as_the_account_file() {
    mkfifo "$books/22-22.ACC"
    start_program
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    local before
    before=$(settled_bells)
    tm send-keys -t probe 2 2 2 2
    wait_bells $((before + 1))
    wait_for "Incorrect file name.  Try again."
    [[ $(screen_row 20 | sed 's/^ *//; s/ *$//') == "Incorrect file name.  Try again." ]] ||
        fail "the message is not on row 20: '$(screen_row 20)'"
    screen_row 5 | grep -q "Enter ledger file name (MM-YY ie 03-89): ..-..\$" ||
        fail "question 1 is not asked again with an empty field: '$(screen_row 5)'"
    # The question is really asked again: the sample ledger now passes.
    tm send-keys -t probe 1 1 1 1
    wait_for "Enter report name:"
    rm "$books/22-22.ACC"
    check_ledger "a FIFO as the account file"
}

scenario_fifo_as_the_report_file() {
    mkfifo "$books/PIPE.REP"
    start_program
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    tm send-keys -t probe 1 1 1 1
    wait_for "Enter report name:"
    screen_lacks "PIPE.REP" || fail "a FIFO is listed as a report file"
    local before
    before=$(settled_bells)
    tm send-keys -t probe PIPE Enter
    wait_bells $((before + 1))
    wait_gone "PIPE"  # the listing and question 2 afresh, the field empty
    screen_shows "Enter report name:" || fail "question 2 is not asked again"
    screen_lacks "Month or Year to date" || fail "a FIFO passed the report name test"
    tm send-keys -t probe ONE Enter
    wait_for "Month or Year to date"
    tm send-keys -t probe m
    wait_for "Print report"
    rm "$books/PIPE.REP"
    check_ledger "a FIFO as the report file"
}

scenario_printer_file_moved_between_reports() {
    rm -f "$books/LPT1.PRN"
    start_program
    run_month
    wait_for "Print report"
    wait_until 10 "the first report in LPT1.PRN" printed_report "$books/LPT1.PRN"
    mv "$books/LPT1.PRN" "$work/FIRST.PRN"
    local first
    first=$(sha256sum < "$work/FIRST.PRN")
    run_month
    wait_for "Print report"
    wait_until 10 "the second report in a new LPT1.PRN" printed_report "$books/LPT1.PRN"
    [[ $(sha256sum < "$work/FIRST.PRN") == "$first" ]] || fail "the second report went into the moved printer file"
    rm -f "$books/LPT1.PRN"
    check_ledger "LPT1.PRN moved between reports"
}

scenario_printer_file_linked_to_the_books() {
    rm -f "$books/LPT1.PRN"
    start_program
    ln -sf 11-11.ACC "$books/LPT1.PRN"
    run_month
    wait_for "Error 70  has occurred in 551 "  # the report's first print
    [[ $(screen_row 8) == "cannot open LPT1.PRN: the same file as 11-11.ACC"* ]] || fail "reason row: $(screen_row 8)"
    rm "$books/LPT1.PRN"
    tm send-keys -t probe Enter
    wait_for "Print report"  # the menu's byte 18 waits for the next printout
    run_month
    wait_for "Print report"
    [[ -f $books/LPT1.PRN && ! -L $books/LPT1.PRN ]] || fail "LPT1.PRN was not made anew after the link went"
    rm -f "$books/LPT1.PRN"
    check_ledger "LPT1.PRN linked to the account file"
}

# A FIFO as INSTRUCT.DOC is passed over as a missing one is: the installed copy
# (for a program of the build tree, the source tree's sample/) is printed in
# its place, and the FIFO is never waited on.
scenario_fifo_as_the_instructions() {
    mkfifo "$books/INSTRUCT.DOC"
    start_program
    tm send-keys -t probe '!'
    wait_for "Press P to print instructions"
    tm send-keys -t probe p
    wait_for "Enter monitor type" 30
    cat "$source_dir/sample/INSTRUCT.DOC" "$source_dir/sample/CATALOG" > "$work/installed.txt"
    tail -c "$(stat -c %s "$work/installed.txt")" "$books/LPT1.PRN" | cmp -s - "$work/installed.txt" ||
        fail "the installed INSTRUCT.DOC and CATALOG were not printed in place of the FIFO"
    rm "$books/INSTRUCT.DOC"
    check_ledger "a FIFO as INSTRUCT.DOC"
}

run_scenarios "$@"
