#!/usr/bin/env bash
# SIGTERM and SIGHUP while the interactive program waits (at the main menu, in
# a field of the report dialog, on the general error screen) and while it runs
# a long report. The program ends by the signal, the terminal is as it was
# before (settings, main screen, cursor shown, keypad off), and the ledger
# files are byte for byte the same. And when the terminal itself goes away,
# the program ends with it.
# Usage: hardening_signals_test.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
shift 2
quorvel=$build/quorvel
[[ -x $quorvel ]] || { echo "FAIL: $quorvel is not built" >&2; exit 1; }
tmux_socket=hardening-signals
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

sample_books "$source_dir/sample" 'PH,1\r\nLF\r\n'

# start_program PRINTER: the program through the title screen.
start_program() {
    launch "$books" "export QUORVEL_PRINTER='$1'" "$quorvel"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
}

check_ended_by() {
    local how=$1 number=$2
    check_restored "$how"
    [[ $(exit_status) == $((128 + number)) ]] || fail "$how: exit status $(exit_status), not $((128 + number))"
    check_ledger "$how"
}

# Each scenario below is a CTest entry of its own, with SIGTERM and SIGHUP.
scenario_at_the_main_menu() {
    local signal
    for signal in TERM HUP; do
        start_program "$work/LPT1.PRN"
        wait_for "Print report"
        kill -"$signal" "$(program_pid)"
        check_ended_by "SIG$signal at the main menu" "$(kill -l "$signal")"
    done
}

scenario_in_a_field_of_the_dialog() {
    local signal
    for signal in TERM HUP; do
        start_program "$work/LPT1.PRN"
        wait_for "Print report"
        tm send-keys -t probe p
        wait_for "Enter ledger file name"
        tm send-keys -t probe 1 1
        wait_for "11-"
        kill -"$signal" "$(program_pid)"
        check_ended_by "SIG$signal in the ledger name field" "$(kill -l "$signal")"
    done
}

scenario_on_the_error_screen() {
    local signal
    for signal in TERM HUP; do
        # A printer in a directory that does not exist: the report's first print fails.
        start_program "$work/missing/LPT1.PRN"
        wait_for "Print report"
        to_report_mode ONE
        tm send-keys -t probe m
        wait_for "Press ENTER to continue."
        kill -"$signal" "$(program_pid)"
        check_ended_by "SIG$signal on the error screen" "$(kill -l "$signal")"
    done
}

# In the middle of a long report (a million and a half printed lines): the
# run is cut short, the terminal is restored, the scratch file stays behind as
# after any interrupted report, and the ledger files are untouched.
printing() { (($(stat -c %s "$work/LONG.PRN" 2>/dev/null || echo 0) > 10000)); }
scenario_during_a_long_report() {
    local signal
    python3 -c "open('$books/LONG.REP', 'wb').write(b'PTX,LINE\\r\\nLF\\r\\n' * 1500000)"
    for signal in TERM HUP; do
        rm -f "$work/LONG.PRN" "$books/LEDGTEMP.DAT"
        start_program "$work/LONG.PRN"
        wait_for "Print report"
        to_report_mode LONG
        tm send-keys -t probe m
        wait_until 20 "the long report to start printing" printing
        kill -"$signal" "$(program_pid)"
        check_ended_by "SIG$signal during a report" "$(kill -l "$signal")"
        [[ -f $books/LEDGTEMP.DAT ]] || fail "SIG$signal during a report: the scratch file is gone"
        (($(stat -c %s "$work/LONG.PRN") < 1500000 * 6)) || fail "SIG$signal during a report: the report ran to its end"
    done
}

# The terminal itself goes away (its tmux server ends): the program ends too,
# whether it gets the hangup or was started to ignore it, instead of waiting
# on a terminal that is gone. Only the program ignores it; the pane's shell
# and what waits in it end with the terminal.
scenario_terminal_going_away() {
    local ignore pid
    for ignore in "" "trap '' HUP"; do
        launch "$books" "export QUORVEL_PRINTER='$work/LPT1.PRN'; ${ignore:-:}" "$quorvel"
        wait_for "Enter monitor type"
        pid=$(program_pid)
        tm send-keys -t probe c
        wait_for "Print report"
        tm kill-server
        wait_ended "$pid" "the program to end with its terminal${ignore:+ (SIGHUP ignored)}"
        check_ledger "the terminal gone${ignore:+ (SIGHUP ignored)}"
        # Nothing of the pane outlives its terminal: no process is left working in the books.
        wait_until 5 "the pane's processes to end (left: $(working_in "$books" | tr '\n' ' '))" no_process_in "$books"
    done
}

run_scenarios "$@"
echo "hardening signals: ${*:-every scenario} passed"
