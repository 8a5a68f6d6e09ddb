#!/usr/bin/env bash
# A report run seen on a real terminal as it goes: over three million
# transactions the screen, sampled while the balances are computed, shows the
# mode letter just typed, "Computing balances..." and the TRANS: counter at
# several values; keys typed meanwhile are kept, fifteen of them, and act
# afterwards, the rest dropped with the bell; and with a printer that is not
# read for a while the trace rows stand on the screen while the run waits.
# Each scenario below is a CTest entry of its own.
# Usage: terminal_run_test.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
shift 2
quorvel=$build/quorvel
make_ledger=$build/tools/make_ledger
[[ -x $quorvel && -x $make_ledger ]] || { echo "FAIL: $quorvel or $make_ledger is not built" >&2; exit 1; }
tmux_socket=terminal_run
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
cp "$source_dir/sample/11-11.ACC" "$source_dir/sample/11-11.TRN" "$books/"
printf 'PH,1\r\nLF\r\n' > "$books/ONE.REP"

# The books 12-34: 1000 accounts and three million transactions.
big_books() { (cd "$books" && "$make_ledger" bench 12-34 3000000 > /dev/null); }

# start_program PRINTER: the program in a fresh pane, at its main menu.
start_program() {
    launch "$books" "export QUORVEL_PRINTER=$1" "$quorvel"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
    wait_for "Print report"
}

# to_mode LEDGER_DIGITS REPORT: the dialog up to the month-or-year question.
to_mode() {
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    tm send-keys -t probe -l "$1"
    wait_for "Enter report name:"
    tm send-keys -t probe -l "$2"
    tm send-keys -t probe Enter
    wait_for "Month or Year to date"
}

# --- The computation seen as it runs -------------------------------------------
scenario_counters_seen_during_the_computation() {
    big_books
    start_program "$work/LPT1.PRN"
    to_mode 1234 ONE
    tm send-keys -t probe y
    declare -A counters=()
    local saw_mode=0 saw_computing=0 samples=0 sample end=$((SECONDS + 30))
    until screen_text | grep -qF "Print report"; do
        ((SECONDS < end)) || fail "the run did not end"
        sample=$(screen_text)
        samples=$((samples + 1))
        [[ $sample == *"Month or Year to date (M/Y)?Y"* ]] && saw_mode=1
        [[ $sample == *"Computing balances..."* ]] && saw_computing=1
        if [[ $sample =~ TRANS:\ +([0-9]+) ]]; then counters[${BASH_REMATCH[1]}]=1; fi
        sleep 0.02
    done
    ((saw_mode)) || fail "the mode letter was never seen before the run ($samples samples)"
    ((saw_computing)) || fail "'Computing balances...' was never seen ($samples samples)"
    ((${#counters[@]} >= 2)) ||
        fail "the TRANS: counter was seen at ${#counters[@]} values: ${!counters[*]} ($samples samples)"
    echo "counters seen at ${#counters[@]} values in $samples samples"
}

# --- Keys typed during the run: fifteen kept, the rest refused with the bell ----
# P, the ledger 12-34 and ten letters are fifteen keys; K to O are five more.
scenario_fifteen_keys_kept_during_the_run() {
    big_books
    start_program "$work/LPT1.PRN"
    to_mode 1234 ONE
    local before row
    before=$(settled_bells)
    tm send-keys -t probe y
    wait_for "TRANS:"
    tm send-keys -t probe -l "p1234ABCDEFGHIJKLMNO"
    wait_for "Enter report name:" 30
    wait_for "ABCDEFGHIJ"
    wait_bells $((before + 5))
    sleep 0.3
    row=$(screen_text | grep -F "Enter report name:")
    [[ $row == *"ABCDEFGHIJ░░"* ]] || fail "the kept keys did not act as typed: '$row'"
    (($(settled_bells) == before + 5)) || fail "$(($(settled_bells) - before)) bells for the five keys beyond the fifteen"
}

# --- A printer not read for a while: the trace stands on the screen -------------
# 3000 lines of 60 bytes fill the pipe many times over. The reader holds the
# pipe open but reads nothing until told, then reads it a byte at a time.
scenario_trace_seen_while_the_printer_waits() {
    local line i last now rows end
    line=$(printf 'PTX,%056d' 0)
    for ((i = 0; i < 3000; i++)); do printf '%s\r\nLF\r\n' "$line"; done > "$books/SLOW.REP"
    mkfifo "$work/printer"
    (
        exec 3< "$work/printer"
        until [[ -e $work/read_now ]]; do sleep 0.05; done
        while IFS= read -r -u 3 _; do :; done
    ) &
    reader=$!  # not local: the trap at the end needs it
    trap 'kill $reader 2> /dev/null || true; cleanup' EXIT  # the reader may have ended with the printout
    start_program "$work/printer"
    to_mode 1111 SLOW
    tm send-keys -t probe m
    # The run goes on until the pipe is full, then waits: the screen stops changing.
    wait_for "PTX 0000"
    last="" end=$((SECONDS + 10))
    while :; do
        now=$(screen_text)
        [[ $now == "$last" ]] && break
        ((SECONDS < end)) || fail "the screen never settled while the printer was not read"
        last=$now
        sleep 0.5
    done
    [[ $last != *"Print report"* ]] || fail "the run ended although nothing read the printer"
    rows=$(grep -c "^PTX 0000" <<< "$last" || true)
    ((rows >= 10)) || fail "while the printer keeps the run waiting the screen shows $rows trace rows"
    # Once read, the run goes on to its end.
    touch "$work/read_now"
    wait_for "Print report" 30
}

run_scenarios "$@"
echo "terminal_run_test: ${*:-every scenario} passed"
