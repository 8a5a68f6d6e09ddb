#!/usr/bin/env bash
# The terminal layer on a real terminal, beyond what terminal_test.sh covers:
# every signal whose default action ends the program gives the terminal back
# and ends it as that signal does; a direct-colour terminal gets the PC palette
# as RGB; Escape (or Alt) and a digit is a function key in the dialog's
# fields; a terminal too small is asked to grow and given its size back, its
# message wraps whole, and keys do not act on the hidden screen; a terminal
# that cannot place the cursor, or none named (TERM not set), is refused with
# status 2.
# Each scenario below is a CTest entry of its own.
# Usage: terminal_layer_test.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
shift 2
quorvel=$build/quorvel
probe=$build/tests/tmux/terminal_probe
[[ -x $quorvel && -x $probe ]] || { echo "FAIL: $quorvel or $probe is not built" >&2; exit 1; }
tmux_socket=terminal_layer
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
cp "$source_dir"/sample/* "$books"/
chmod -R u+w "$books"

# --- Every signal whose default action ends the program -------------------------
# (TERM, HUP, INT, QUIT and SEGV are in terminal_test.sh.)
scenario_every_ending_signal() {
    local signal number
    for signal in USR1 USR2 ALRM VTALRM PROF XCPU XFSZ SYS TRAP IO STKFLT PWR PIPE ABRT BUS FPE ILL \
        RTMIN RTMIN+5 RTMAX-1 RTMAX; do
        number=$(kill -l "$signal" 2> /dev/null) || continue  # not on this system
        launch "$books" : "$probe keys"
        wait_for GLYPHS
        kill -s "$signal" "$(program_pid)"
        check_restored "SIG$signal"
        [[ $(exit_status) == $((128 + number)) ]] || fail "SIG$signal: exit status $(exit_status), not $((128 + number))"
    done
}

# A signal the program was started to ignore stays ignored (a file past its
# size limit then fails a write instead of ending the program).
scenario_ignored_signals_stay_ignored() {
    launch "$books" "trap '' XFSZ USR1" "$probe keys"
    wait_for GLYPHS
    kill -s XFSZ "$(program_pid)"
    kill -s USR1 "$(program_pid)"
    tm send-keys -t probe x
    wait_for "KEY 1: 120"
    tm send-keys -t probe Q
    check_restored "after ignored signals"
    [[ $(exit_status) == 0 ]] || fail "ignored signals: exit status $(exit_status)"
}

# --- Direct colour: the PC palette as RGB ---------------------------------------
scenario_direct_colour() {
    pane_term=xterm-direct
    # Foregrounds 0-15 on row 12 of the probe's screen, as tmux stores them. Black
    # and blue come one step of red and green off, out of the entry's palette range.
    launch "$books" : "$probe keys"
    wait_for GLYPHS
    local fg want menu
    fg=$(tm capture-pane -p -e -t probe | sed -n 12p | grep -o '38;2;[0-9;]*' | cut -d';' -f3- | tr '\n' ' ')
    want="1;1;0 1;1;170 0;170;0 0;170;170 170;0;0 170;0;170 170;85;0 170;170;170 85;85;85 85;85;255 85;255;85 85;255;255 255;85;85 255;85;255 255;255;85 255;255;255 "
    [[ $fg == "$want"* ]] || fail "TERM=xterm-direct foregrounds: $fg"
    tm send-keys -t probe Q
    check_restored "TERM=xterm-direct"
    # The menu in the colour scheme: light cyan on blue. (tmux writes a colour
    # where it changes, so the background is looked for on the whole screen.)
    launch "$books" "export QUORVEL_PRINTER=$work/LPT1.PRN" "$quorvel"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
    wait_for "Print report"
    menu=$(tm capture-pane -p -e -t probe)
    [[ $(grep -F "Print report" <<< "$menu") == *"38;2;85;255;255m"* && $menu == *"48;2;1;1;170m"* ]] ||
        fail "menu colours under xterm-direct: $(cat -v <<< "$menu" | head -3)"
    [[ $menu != *"38;5;"* && $menu != *"48;5;"* ]] || fail "palette colours under xterm-direct"
    pane_term=xterm-256color
}

# --- Escape or Alt and a digit: a function key in the dialog --------------------
scenario_escape_digit_is_a_function_key() {
    launch "$books" "export QUORVEL_PRINTER=$work/LPT1.PRN" "$quorvel"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
    wait_for "Print report"
    # Escape then 1 is F1: back to the menu.
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    tm send-keys -t probe 1 Escape 1
    wait_for "Print report"
    # Alt-2 is F2: back to the first question, on the listing screen.
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    tm send-keys -t probe 1 1 1 1
    wait_for "Enter report name:"
    tm send-keys -t probe M-2
    wait_for "Enter ledger file name"
    screen_text | grep -qF "Enter report name:" || fail "Alt-2 did not go back from the listing screen"
    # Alt-1 is F1 from the second question too.
    tm send-keys -t probe 1 1 1 1
    wait_for "Enter report name:"
    tm send-keys -t probe M-1
    wait_for "Print report"
    tm send-keys -t probe q
    wait_for "Press ENTER to conclude program"
    tm send-keys -t probe Enter
    check_restored "the quit"
}

# --- A terminal too small ---------------------------------------------------------
# Asked to grow at the start, given its own size back at the end; meanwhile the
# message wraps whole at 30 columns and a key does nothing.
scenario_small_terminal() {
    # The program starts only once the pane is small.
    mkfifo "$work/gate"
    launch "$books" "export QUORVEL_PRINTER=$work/LPT1.PRN; read go < $work/gate" "$quorvel"
    tm resize-window -t probe -x 30 -y 10
    echo go > "$work/gate"
    wait_for "leave."
    local message line
    message=$(screen_text | sed 's/ *$//' | grep -v '^$')
    [[ $(tr '\n' ' ' <<< "$message") == "The terminal is 30x10; please make it at least 80 columns by 24 rows, or press Ctrl-C to leave. " ]] ||
        fail "the message is not whole: $message"
    while IFS= read -r line; do ((${#line} <= 30)) || fail "a message line is wider than the terminal: '$line'"; done <<< "$message"
    grep -qaF $'\e[8;25;80t' "$pane_output" || fail "the terminal was not asked to grow to 80x25"
    tm send-keys -t probe c
    sleep 0.3
    tm resize-window -t probe -x 80 -y 25
    wait_for "Enter monitor type"
    sleep 0.3
    screen_text | grep -qF "Enter monitor type" || fail "a key typed on the hidden title screen acted on it"
    tm send-keys -t probe m
    wait_for "Print report"
    tm send-keys -t probe q
    wait_for "Press ENTER to conclude program"
    tm send-keys -t probe Enter
    check_restored "the small terminal"
    [[ $(exit_status) == 0 ]] || fail "the small terminal: exit status $(exit_status)"
    tail -c 200 "$pane_output" | grep -qaF $'\e[8;10;30t' || fail "the terminal was not given its own size back"
}

# --- A terminal that cannot place the cursor ------------------------------------
scenario_dumb_terminal() {
    pane_term=dumb
    launch "$books" : "$quorvel 2> $work/err"
    [[ $(exit_status) == 2 ]] || fail "TERM=dumb: exit status $(exit_status), not 2"
    grep -qF "cannot place the cursor" "$work/err" || fail "TERM=dumb: message '$(cat "$work/err")'"
    pane_term=xterm-256color
    # TERM not set, or set empty: the message says so, with the same status.
    local setup
    for setup in "unset TERM" "export TERM="; do
        launch "$books" "$setup" "$quorvel 2> $work/err"
        [[ $(exit_status) == 2 ]] || fail "$setup: exit status $(exit_status), not 2"
        grep -qF "TERM is not set" "$work/err" || fail "$setup: message '$(cat "$work/err")'"
    done
}

run_scenarios "$@"
echo "terminal_layer_test: ${*:-every scenario} passed"
