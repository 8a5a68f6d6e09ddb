#!/usr/bin/env bash
# Faults met by the interactive program, each landing where it must: a printer
# that refuses the main menu's byte (the error screen, every time the menu is
# entered, until it takes the byte), a printer that fills in the middle of a
# report, a disk that fills while the scratch file is written, and a report or
# account file that vanishes between the dialog's test and the run. After each
# the program is still running at its main menu, and the ledger files that
# were there are byte for byte the same.
# Usage: hardening_faults_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
quorvel=$build/quorvel
[[ -x $quorvel ]] || { echo "FAIL: $quorvel is not built" >&2; exit 1; }
tmux_socket=quorvel-hardening-faults-$$
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
cp "$source_dir/sample/11-11.ACC" "$source_dir/sample/11-11.TRN" "$books/"
printf 'PH,1\r\nPA,1,###,###.##\r\nLF\r\n' > "$books/ONE.REP"
(cd "$books" && sha256sum 11-11.ACC 11-11.TRN > "$work/ledger.sum")
check_ledger() { (cd "$books" && sha256sum -c --quiet "$work/ledger.sum") || fail "$1: a ledger file changed"; }

# start_program PRINTER [FILE_SIZE_LIMIT]: the program in the books directory,
# with SIGXFSZ ignored under a limit so that a write past it fails instead.
start_program() {
    local limit=${2:-unlimited}
    rm -f "$work/pid"
    start_pane "cd $books; ulimit -c 0; trap '' XFSZ; TERM=xterm-256color QUORVEL_PRINTER=$1 $(launched prlimit --fsize="$limit" -- "$quorvel"); exec sleep 600"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
}

# run_report NAME: from the main menu through the dialog, month mode.
run_report() {
    to_report_mode "$1"
    tm send-keys -t probe m
}

# error_screen NUMBER: the general error screen shows that error number.
error_screen() {
    wait_for "Press ENTER to continue."
    screen_row 2 | grep -q "^Error $1  has occurred in" || fail "error screen row 2: '$(screen_row 2)', not error $1"
}

still_on_error_screen() {
    sleep 0.3
    screen_text | grep -qF "Press ENTER to continue." || fail "$1: the error screen went away"
    ! screen_text | grep -qF "Print report" || fail "$1: the main menu came back"
}

# --- A printer that refuses the menu's byte, until it takes it -----------------
start_program "$work/later/LPT1.PRN"
error_screen 76  # path not found
tm send-keys -t probe x
still_on_error_screen "a key that is not ENTER"
tm send-keys -t probe Enter
still_on_error_screen "ENTER while the printer still refuses"
error_screen 76
mkdir "$work/later"
tm send-keys -t probe Enter
wait_for "Print report"
[[ $(od -An -tu1 "$work/later/LPT1.PRN" | tr -d ' ') == 18 ]] || fail "the printer did not get the normal-pitch byte"
check_ledger "printer refusing the menu's byte"

# --- A printer that fills in the middle of a report ----------------------------
# 16384 bytes allowed per file: the scratch file (10000) fits, the printer file
# holds one byte more than it has, which the menu's byte takes.
head -c 16383 /dev/zero > "$work/LPT1.PRN"
start_program "$work/LPT1.PRN" 16384
wait_for "Print report"
rm -f "$books/LEDGTEMP.DAT"
run_report ONE
error_screen 27  # out of paper
[[ -f $books/LEDGTEMP.DAT ]] || fail "the scratch file of the failed report is gone"
tm send-keys -t probe Enter
still_on_error_screen "ENTER while the printer is full"
: > "$work/LPT1.PRN"
tm send-keys -t probe Enter
wait_for "Print report"
run_report ONE
wait_for "Print report"
sleep 0.2
[[ ! -f $books/LEDGTEMP.DAT ]] || fail "the finished report left its scratch file"
(cd "$books" && "$quorvel" run --ledger 11-11 --report ONE --printer "$work/batch.PRN" > /dev/null) || fail "batch run"
cmp -s <(tr -d '\022' < "$work/LPT1.PRN") <(tr -d '\022' < "$work/batch.PRN") ||
    fail "the printout after the recovery differs from the batch mode's"
check_ledger "printer filling during a report"

# --- A disk that fills while the scratch file is written ------------------------
start_program "$work/scratch-limit.PRN" 4096
wait_for "Print report"
run_report ONE
error_screen 61  # disk full
tm send-keys -t probe Enter
wait_for "Print report"
check_ledger "scratch file meeting the file size limit"

# --- The report file vanishes after the dialog has tested it -------------------
start_program "$work/vanish.PRN"
wait_for "Print report"
cp "$books/ONE.REP" "$work/ONE.REP"
tm send-keys -t probe p
wait_for "Enter ledger file name"
tm send-keys -t probe 1 1 1 1
wait_for "Enter report name:"
tm send-keys -t probe ONE Enter
wait_for "Month or Year to date"
rm "$books/ONE.REP"
tm send-keys -t probe m
error_screen 53  # file not found
tm send-keys -t probe Enter
wait_for "Print report"
cp "$work/ONE.REP" "$books/ONE.REP"
check_ledger "report file vanishing"

# --- The account file vanishes after the dialog has tested it -------------------
# Opening a missing ledger file creates it empty, as the old system's random
# files did: the report runs with no account names and no balances but the
# month's transactions, and the transaction file is untouched.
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
echo "hardening faults: printer refusing and filling, disk full, vanishing files all land and recover"
