#!/usr/bin/env bash
# Faults met by the interactive program, each landing where it must: a printer
# that refuses every byte (the menu is usable, since its byte waits for the
# next printout; each report on it ends on the error screen, then the menu), a
# printer that fills in the middle of a report, a disk that fills while the scratch file is written, and a report or
# account file that vanishes between the dialog's test and the run. After each
# the program is still running at its main menu, and the ledger files that
# were there are byte for byte the same.
#
# Each scenario is a function scenario_NAME below, with a program of its own;
# CTest runs each as an entry of its own. A new scenario is one more such
# function. The general error screen beeps three times each time it is shown,
# and a key it refuses beeps once: the bell counts tell a key acted on from a
# key ignored.
# Usage: hardening_faults_test.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
shift 2
quorvel=$build/quorvel
[[ -x $quorvel ]] || { echo "FAIL: $quorvel is not built" >&2; exit 1; }
tmux_socket=hardening-faults
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

sample_books "$source_dir/sample" 'PH,1\r\nPA,1,###,###.##\r\nLF\r\n'

# start_program PRINTER [FILE_SIZE_LIMIT]: the program in the books directory,
# with SIGXFSZ ignored under a limit so that a write past it fails instead.
start_program() {
    local limit=${2:-unlimited}
    launch "$books" "export QUORVEL_PRINTER='$1'; trap '' XFSZ" "prlimit --fsize=$limit -- $quorvel"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
}

# run_report NAME: from the main menu through the dialog, month mode.
run_report() {
    to_report_mode "$1"
    tm send-keys -t probe m
}

# error_screen NUMBER [BELLS [NOT_ROW]]: the general error screen shows that
# error number; when given, the bells have reached BELLS (the screen beeps
# before it is drawn, so this waits for the drawing too) and its row 2 is not
# NOT_ROW, the row of the showing before.
shows_error() {
    screen_row 2 | grep -q "^Error $1  has occurred in" && [[ $(screen_row 2) != "${2:-}" ]] &&
        screen_shows "Press ENTER to continue."
}
error_screen() {
    [[ -z ${2:-} ]] || wait_bells "$2"
    wait_until 10 "the error screen of error $1 (row 2: '$(screen_row 2)')" shows_error "$1" "${3:-}"
    screen_lacks "Print report" || fail "error $1: the main menu shows"
}

# refused_on_error_screen NUMBER: a key that is not ENTER beeps once and
# leaves the error screen as it was.
refused_on_error_screen() {
    local before
    before=$(settled_bells)
    tm send-keys -t probe x
    wait_bells $((before + 1))
    error_screen "$1"
    (($(settled_bells) == before + 1)) || fail "x on the error screen: $(($(bells) - before)) bells, not 1"
}

scenario_printer_refusing_every_byte() {
    # A printer in a folder that is not there: the menu comes, and the report
    # ends on error 76, path not found, which row 8 explains.
    start_program "$work/later/LPT1.PRN"
    wait_for "Print report"
    run_report ONE
    error_screen 76 3
    [[ $(screen_row 8) == "cannot open $work/later/LPT1.PRN: No such file or directory"* ]] ||
        fail "reason row: $(screen_row 8)"
    refused_on_error_screen 76
    # ENTER goes to the menu and stays there; a directory in the printer's
    # place ends the next report on error 64, bad file name.
    tm send-keys -t probe Enter
    wait_for "Print report"
    mkdir -p "$work/later/LPT1.PRN"
    run_report ONE
    error_screen 64 7
    rmdir "$work/later/LPT1.PRN"
    tm send-keys -t probe Enter
    wait_for "Print report"
    run_report ONE
    wait_for "Print report"
    wait_until 5 "the report in the printer file" test -s "$work/later/LPT1.PRN"
    [[ $(od -An -tu1 -N1 "$work/later/LPT1.PRN" | tr -d ' ') == 18 ]] ||
        fail "the printout does not begin with the menu's normal-pitch byte"
    (($(settled_bells) == 7)) || fail "$(bells) bells by the time the printout came, not 7"
    check_ledger "printer refusing every byte"
}

scenario_printer_filling_during_a_report() {
    # 16384 bytes allowed per file: the scratch file (10000) fits, the printer
    # file holds one byte more than it has, which the menu's byte takes at the
    # start of the report.
    head -c 16383 /dev/zero > "$work/LPT1.PRN"
    start_program "$work/LPT1.PRN" 16384
    wait_for "Print report"
    rm -f "$books/LEDGTEMP.DAT"
    run_report ONE
    error_screen 27 3 # out of paper, at the report's print
    [[ -f $books/LEDGTEMP.DAT ]] || fail "the scratch file of the failed report is gone"
    refused_on_error_screen 27
    # ENTER while the printer is still full: the menu, whose byte waits for
    # the next printout.
    tm send-keys -t probe Enter
    wait_for "Print report"
    : > "$work/LPT1.PRN"
    run_report ONE
    wait_for "Print report"
    wait_until 5 "the finished report to delete its scratch file" test ! -e "$books/LEDGTEMP.DAT"
    (cd "$books" && "$quorvel" run --ledger 11-11 --report ONE --printer "$work/batch.PRN" > /dev/null) || fail "batch run"
    cmp -s <(tr -d '\022' < "$work/LPT1.PRN") <(tr -d '\022' < "$work/batch.PRN") ||
        fail "the printout after the recovery differs from the batch mode's"
    check_ledger "printer filling during a report"
}

scenario_disk_filling_during_the_scratch_file() {
    start_program "$work/scratch-limit.PRN" 4096
    wait_for "Print report"
    run_report ONE
    error_screen 61 3 # disk full
    tm send-keys -t probe Enter
    wait_for "Print report"
    (($(settled_bells) == 3)) || fail "$(bells) bells: the error screen was shown more than once"
    check_ledger "scratch file meeting the file size limit"
}

scenario_report_file_vanishing() {
    start_program "$work/vanish.PRN"
    wait_for "Print report"
    cp "$books/ONE.REP" "$work/ONE.REP"
    to_report_mode ONE
    rm "$books/ONE.REP"
    tm send-keys -t probe m
    error_screen 53 3 # file not found
    tm send-keys -t probe Enter
    wait_for "Print report"
    cp "$work/ONE.REP" "$books/ONE.REP"
    check_ledger "report file vanishing"
}

scenario_account_file_vanishing() {
    # Opening a missing ledger file creates it empty, as the old system's
    # random files did: the report runs with no account names and no balances
    # but the month's transactions, and the transaction file is untouched.
    start_program "$work/vanish.PRN"
    wait_for "Print report"
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    tm send-keys -t probe 1 1 1 1
    wait_for "Enter report name:"
    mv "$books/11-11.ACC" "$work/11-11.ACC"
    tm send-keys -t probe ONE Enter
    wait_for "Month or Year to date"
    tm send-keys -t probe m
    wait_for "Print report"
    [[ -f $books/11-11.ACC && ! -s $books/11-11.ACC ]] || fail "the vanished account file was not opened as an empty one"
    mv "$work/11-11.ACC" "$books/11-11.ACC"
    check_ledger "account file vanishing"
    tm send-keys -t probe q
    wait_for "Press ENTER to conclude program"
}

run_scenarios "$@"
echo "hardening faults: ${*:-every scenario} landed and recovered"
