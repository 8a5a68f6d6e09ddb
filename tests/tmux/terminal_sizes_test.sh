#!/usr/bin/env bash
# No screen is a dead end at any size: at 80x24 (the default of many
# terminals, which ignore the request to grow) the whole main road works with
# one empty row left out; smaller than that, the request to enlarge says that
# Ctrl-C leaves, and Ctrl-C does, as it does on the general error screen; a
# resize is taken within a frame also while a stalled printer keeps the run
# waiting; the size is given back only to a terminal that took 80x25 and kept
# it; and a function key whose sequence a slow link splits is still one key.
# Each scenario below is a CTest entry of its own.
# Usage: terminal_sizes_test.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
shift 2
quorvel=$build/quorvel
probe=$build/tests/tmux/terminal_probe
[[ -x $quorvel && -x $probe ]] || { echo "FAIL: $quorvel or $probe is not built" >&2; exit 1; }
tmux_socket=terminal_sizes
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
cp "$source_dir"/sample/* "$books"/
chmod -R u+w "$books"
printf 'AA,1,1001\r\n' > "$books/BIGTOTAL.REP"

start_quorvel() { launch "$books" "export QUORVEL_PRINTER=${1:-$work/LPT1.PRN}" "$quorvel"; }
row_is() { [[ $(screen_row "$1" | sed 's/ *$//') == "$2" ]]; }

# --- 80x24: title, menu, dialog, a report, the quit ------------------------------
scenario_main_road_at_80x24() {
    pane_rows=24
    start_quorvel
    wait_for "Enter monitor type"
    # The title's frame is whole: row 25 of the screen, empty, is the one left out.
    [[ $(screen_row 1) == "╔"*"╗" && $(screen_row 24) == "╚"*"Enter monitor type"*"╝" ]] ||
        fail "the title's frame at 80x24: '$(screen_row 1)' ... '$(screen_row 24)'"
    tm send-keys -t probe c
    wait_for "Print report"
    [[ $(screen_row 2) == *"QUORVEL REPORT SYSTEM  vB.3"* && $(screen_row 15) == *"QUIT"* ]] ||
        fail "the menu at 80x24 is not in its rows"
    # The first question: row 24, empty, is left out, so the key legend stays in sight.
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    wait_for "F1-EXIT  F2-BACK"
    [[ $(screen_row 23) == *"A sample ledger file has been set up in file 11-11."* && $(screen_row 24) == *"F1-EXIT"* ]] ||
        fail "the dialog at 80x24: '$(screen_row 23)' / '$(screen_row 24)'"
    tm send-keys -t probe 1 1 1 1
    wait_for "Enter report name:"
    tm send-keys -t probe -l BALANCE
    tm send-keys -t probe Enter
    wait_for "Month or Year to date"
    tm send-keys -t probe y
    wait_for "Print report" 30
    grep -qaF "LIABILITIES AND CAPITAL" "$work/LPT1.PRN" || fail "the report printed nothing at 80x24"
    tm send-keys -t probe q
    wait_for "Press ENTER to conclude program"
    row_is 1 "                           Press ENTER to conclude program" || fail "the quit prompt: '$(screen_row 1)'"
    tm send-keys -t probe Enter
    check_restored "the quit at 80x24"
    [[ $(exit_status) == 0 ]] || fail "the quit at 80x24: exit status $(exit_status)"
    pane_rows=25
}

# --- Smaller: the message says Ctrl-C leaves, and it does ------------------------
scenario_ctrl_c_leaves_the_too_small_screen() {
    pane_columns=60 pane_rows=20
    start_quorvel
    wait_for "to leave."
    local message="The terminal is 60x20; please make it at least 80 columns by 24 rows, or press Ctrl-C to leave. "
    [[ $(screen_text | sed 's/ *$//' | grep -v '^$' | tr '\n' ' ') == "$message" ]] || fail "the message: $(screen_text)"
    # Other keys still do nothing but beep.
    local before
    before=$(settled_bells)
    tm send-keys -t probe c q Escape
    wait_bells $((before + 3))
    tm send-keys -t probe C-c
    check_restored "Ctrl-C on the too-small screen"
    [[ $(exit_status) == 130 ]] || fail "Ctrl-C on the too-small screen: exit status $(exit_status), not 130"
    # Not given 80x25 and not resized since: the size is not sent back.
    ! tail -c 200 "$pane_output" | grep -qaF $'\e[8;20;60t' || fail "a size was given back that the terminal never left"
    pane_columns=80 pane_rows=25
}

# --- The general error screen: Ctrl-C leaves ------------------------------------
scenario_ctrl_c_leaves_the_error_screen() {
    start_quorvel
    wait_for "Enter monitor type"
    tm send-keys -t probe m
    wait_for "Print report"
    to_report_mode BIGTOTAL
    tm send-keys -t probe m
    wait_for "has occurred in" 30
    tm send-keys -t probe C-c
    check_restored "Ctrl-C on the error screen"
    [[ $(exit_status) == 130 ]] || fail "Ctrl-C on the error screen: exit status $(exit_status), not 130"
}

# --- A resize while a stalled printer keeps the run waiting -------------------------
# The reader holds the pipe open and reads nothing: the run waits for ever.
scenario_resize_while_the_printer_stalls() {
    local line i started took
    line=$(printf 'PTX,%056d' 0)
    for ((i = 0; i < 3000; i++)); do printf '%s\r\nLF\r\n' "$line"; done > "$books/SLOW.REP"
    mkfifo "$work/printer"
    sleep 1000 <> "$work/printer" &
    holder=$!  # not local: the trap at the end needs it
    trap 'kill $holder 2> /dev/null || true; cleanup' EXIT
    start_quorvel "$work/printer"
    wait_for "Enter monitor type"
    tm send-keys -t probe m
    wait_for "Print report"
    to_report_mode SLOW
    tm send-keys -t probe m
    wait_for "PTX 0000"
    wait_until 10 "the run to stall" stalled_screen
    # Larger: the screen moves to the middle at once.
    tm resize-window -t probe -x 100 -y 31
    wait_until 2 "the screen centred in 100x31" centred_in 100
    # Smaller: the request to enlarge.
    tm resize-window -t probe -x 70 -y 22
    wait_for "The terminal is 70x22" 2
    tm resize-window -t probe -x 80 -y 25
    wait_until 2 "the trace back at 80x25" centred_in 80
    kill "$holder" 2> /dev/null || true
}
stalled_screen() {
    local a b
    a=$(screen_text)
    sleep 0.3
    b=$(screen_text)
    [[ $a == "$b" && $a != *"Print report"* ]]
}
# The trace rows start in the screen's first column: the pane's column
# (WIDTH - 80) / 2 + 1.
centred_in() {
    local pad=$((($1 - 80) / 2))
    screen_text | grep -q "^ \{$pad\}PTX 0000"
}

# --- The size given back only when the terminal took 80x25 and kept it -----------
# In 100x30 the title's top row is the pane's row 3, from column 11.
title_centred() { [[ $(screen_row 3) == "          ╔"* ]]; }
scenario_size_given_back_only_when_kept() {
    local grown
    for grown in "" "100 30"; do
        pane_columns=60 pane_rows=20
        start_quorvel
        wait_for "to leave."
        grep -qaF $'\e[8;25;80t' "$pane_output" || fail "the terminal was not asked for 80x25"
        # The terminal takes the request...
        tm resize-window -t probe -x 80 -y 25
        wait_for "Enter monitor type"
        # ...and the user may then make it larger by hand.
        if [[ -n $grown ]]; then
            tm resize-window -t probe -x "${grown% *}" -y "${grown#* }"
            wait_until 2 "the title centred" title_centred
        fi
        tm send-keys -t probe m
        wait_for "Print report"
        tm send-keys -t probe q
        wait_for "Press ENTER to conclude program"
        tm send-keys -t probe Enter
        check_restored "the quit after ${grown:-no} resize"
        if [[ -z $grown ]]; then
            tail -c 200 "$pane_output" | grep -qaF $'\e[8;20;60t' || fail "the size was not given back"
        else
            ! grep -qaF $'\e[8;20;60t' "$pane_output" || fail "the size was given back after the user resized"
        fi
    done
    pane_columns=80 pane_rows=25
}

# --- A function key split by a slow link ------------------------------------------
# tmux sends each send-keys at once; the pauses between them stand for the
# jitter of a remote link. The sequences are F1 (ESC O P) and Up (ESC [ A).
scenario_split_escape_sequence() {
    rm -f "$work/keys"
    launch "$work" : "$probe keys $work/keys"
    wait_for GLYPHS
    local pause count=0 want=()
    for pause in 0.05 0.1 0.15; do
        tm send-keys -t probe Escape
        sleep "$pause"
        tm send-keys -t probe -l "OP"
        count=$((count + 1))
        wait_for "KEY $count:"
        tm send-keys -t probe Escape
        sleep "$pause"
        tm send-keys -t probe -l "[A"
        count=$((count + 1))
        wait_for "KEY $count:"
        want+=("0 59" "0 72")
    done
    [[ $(cat "$work/keys") == "$(printf '%s\n' "${want[@]}")" ]] ||
        fail "split sequences read as: $(tr '\n' , < "$work/keys")"
    tm send-keys -t probe Q
    check_restored "after the split sequences"
}

run_scenarios "$@"
echo "terminal_sizes_test: ${*:-every scenario} passed"
