#!/usr/bin/env bash
# The terminal presenter and keyboard in a real terminal: every code page 437
# code shows as its glyph, the PC colours come out as the nearest palette
# entries, the keys tmux sends become the PC's key texts, a resize redraws, and
# the terminal is restored however the program ends.
# Each scenario below is a CTest entry of its own.
# Usage: terminal_test.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
set -euo pipefail
build=$1
source_dir=$2
shift 2
probe=$build/tests/tmux/terminal_probe
[[ -x $probe ]] || { echo "FAIL: $probe is not built" >&2; exit 1; }
tmux_socket=terminal
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

# run_probe ARGS...: the probe in a fresh pane (the shared launcher records
# the terminal settings before and after it and its exit status).
run_probe() {
    rm -f "$work/keys"
    launch "$work" : "$probe $*"
}

# --- Every glyph, the colours, the bottom-right cell ---------------------------
scenario_glyphs_and_colours() {
    run_probe keys "$work/keys"
    wait_for GLYPHS
    # Codes 1-31 and 127 are the PC's glyphs; 128-255 as the C library's code page 437 table has them.
    glyphs=" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    for ((code = 32; code < 127; code++)); do glyphs+=$(printf "\\x$(printf %x $code)"); done
    glyphs+="⌂$(for ((code = 128; code < 256; code++)); do printf "\\x$(printf %x $code)"; done | iconv -f CP437 -t UTF-8)"
    expected=$(for ((row = 0; row < 8; row++)); do
        line="    ${glyphs:$((row * 32)):32}"
        echo "${line%"${line##*[! ]}"}"
    done)
    actual=$(screen_text | sed -n 3,10p | sed 's/ *$//')
    [[ $actual == "$expected" ]] || fail "glyph rows differ:
$(diff <(echo "$expected") <(echo "$actual"))"

    # Foregrounds 0-15 and backgrounds 1-7 as 256-colour palette entries.
    fg=$(tm capture-pane -p -e -t probe | sed -n 12p | grep -o '38;5;[0-9]*' | cut -d';' -f3 | tr '\n' ' ')
    [[ $fg == "16 19 34 37 124 127 130 248 240 63 83 87 203 207 227 231 "* ]] || fail "foreground palette entries: $fg"
    bg=$(tm capture-pane -p -e -t probe | sed -n 13p | grep -o '48;5;[0-9]*' | cut -d';' -f3 | tr '\n' ' ')
    [[ $bg == *"19 34 37 124 127 130 248 "* ]] || fail "background palette entries: $bg"
    [[ $(screen_row 25) == "BOTTOM ROW ENDS HERE>"*"#" ]] || fail "bottom row: '$(screen_row 25)'"
    [[ $(screen_row 1) == GLYPHS ]] || fail "writing the bottom-right cell moved the screen"
    tm send-keys -t probe Q
    check_restored "the end after the glyphs"
}

# --- Keys: each one sent, then its key text read back ---------------------------
send() {
    count=$((count + 1))
    tm send-keys -t probe "$@"
    wait_for "KEY $count:"
}
check_keys() {
    count=0
    # What tmux sends for each key, and the key text the program must read.
    local keys=(F1 F2 F3 F4 F5 F6 BSpace C-h Enter C-j Escape Tab C-c C-z C-s C-q 'C-\'
        Up Down Left Right Home End PPage NPage IC DC F7 F8 F9 F10 F11 F12 BTab
        a Z 1 é Ç ░)
    local want=("0 59" "0 60" "0 61" "0 62" "0 63" "0 64" 8 8 13 13 27 9 3 26 19 17 28
        "0 72" "0 80" "0 75" "0 77" "0 71" "0 79" "0 73" "0 81" "0 82" "0 83"
        "0 65" "0 66" "0 67" "0 68" "0 133" "0 134" "0 15"
        97 90 49 130 128 176)
    local key
    for key in "${keys[@]}"; do send "$key"; done
    # No code page 437 code: dropped, so the next key read is the x behind it.
    tm send-keys -t probe -l "€x"
    count=$((count + 1))
    wait_for "KEY $count:"
    want+=(120)
    # Sequences other terminals send, which a terminfo entry may not list:
    # VT220 F1-F4, the Linux console's F1 and F5, cursor keys in normal mode,
    # Home and End in their VT220, rxvt and xterm forms, keypad ENTER, DEL, LF.
    local raw=("1b 5b 31 31 7e" "1b 5b 31 32 7e" "1b 5b 31 33 7e" "1b 5b 31 34 7e" "1b 5b 5b 41"
        "1b 5b 5b 45" "1b 5b 41" "1b 5b 44" "1b 5b 31 7e" "1b 5b 34 7e" "1b 5b 37 7e" "1b 5b 38 7e"
        "1b 4f 48" "1b 4f 46" "1b 5b 48" "1b 5b 46" "1b 4f 4d" "7f" "0a")
    want+=("0 59" "0 60" "0 61" "0 62" "0 59" "0 63" "0 72" "0 75" "0 71" "0 79" "0 71" "0 79"
        "0 71" "0 79" "0 71" "0 79" 13 8 13)
    local bytes
    for bytes in "${raw[@]}"; do
        # shellcheck disable=SC2086
        send -H $bytes
    done
    local got expected
    got=$(cat "$work/keys")
    expected=$(printf '%s\n' "${want[@]}")
    [[ $got == "$expected" ]] || fail "TERM=$pane_term: key texts differ (sent: ${keys[*]}, then ${raw[*]}):
$(diff <(echo "$expected") <(echo "$got"))"

    # A lone Escape is a key of its own even when another key follows at once.
    tm send-keys -t probe Escape Up
    count=$((count + 2))
    wait_for "KEY $count:"
    [[ $(tail -2 "$work/keys" | tr '\n' ,) == "27,0 72," ]] || fail "Escape then Up: $(tail -2 "$work/keys" | tr '\n' ,)"
}
scenario_keys() {
    run_probe keys "$work/keys"
    wait_for GLYPHS
    check_keys
    tm send-keys -t probe Q
    check_restored "the ordinary end"
    [[ $(exit_status) == 0 ]] || fail "the ordinary end exited with $(exit_status)"
}

# The same keys with the terminal type tmux itself names.
scenario_keys_under_tmux_256color() {
    if ! infocmp tmux-256color > /dev/null 2>&1; then
        echo "no terminfo entry tmux-256color here: only xterm-256color is checked"
        return
    fi
    pane_term=tmux-256color
    run_probe keys "$work/keys"
    wait_for GLYPHS
    check_keys
    tm send-keys -t probe Q
    check_restored "the ordinary end under tmux-256color"
    pane_term=xterm-256color
}

# --- Resizing: centred with the border colour around, a message when too small -
scenario_resizing() {
    run_probe keys "$work/keys"
    wait_for GLYPHS
    tm resize-window -t probe -x 100 -y 31
    wait_for "          GLYPHS"
    [[ $(screen_row 4) == "          GLYPHS" ]] || fail "not centred in 100x31: row 4 is '$(screen_row 4)'"
    # The border colour is 1, blue: palette entry 19 left of the screen, then black
    # behind GLYPHS. (tmux's capture leaves out blank cells at a row's end, and
    # gives colours as changes from the cell before: the row is captured alone.)
    row4=$(tm capture-pane -p -e -S 3 -E 3 -t probe)
    [[ $row4 == $'\e[48;5;19m'*$'\e[48;5;16mGLYPHS'* ]] || fail "the surround is not in the border colour: $(cat -v <<<"$row4")"
    tm resize-window -t probe -x 70 -y 20
    wait_for "please make it at least 80 columns by 24 rows"
    # A key typed while the screen is hidden does not act on it.
    tm send-keys -t probe b
    sleep 0.3
    [[ ! -e $work/keys ]] || fail "a key acted on the hidden screen: $(cat "$work/keys")"
    tm resize-window -t probe -x 80 -y 25
    wait_for GLYPHS
    tm send-keys -t probe c
    wait_for "KEY 1: 99"
    [[ $(screen_row 1) == GLYPHS && $(screen_row 3) == "     ☺☻♥♦"* ]] || fail "not redrawn after growing again"
    tm send-keys -t probe Q
    check_restored "after resizing"
}

# --- A frame held back by the frame limit shows while the program waits --------
scenario_held_frame() {
    run_probe held
    wait_for "FRAME 2" 2
    screen_text | grep -q "POLL ENDED" && fail "the held-back frame was shown only after the wait"
    tm send-keys -t probe Q
    check_restored "after the held frame"
}

# --- Every other way out restores the terminal ------------------------------------
scenario_every_way_out() {
    for signal in TERM HUP INT QUIT SEGV; do
        run_probe keys
        wait_for GLYPHS
        kill -s "$signal" "$(program_pid)"
        check_restored "SIG$signal"
        status=$(exit_status)
        ((status > 128)) || fail "SIG$signal: exit status $status, not death by the signal"
    done
    for how in abort throw caught exit; do
        run_probe fail "$how"
        wait_for GLYPHS
        tm send-keys -t probe x
        check_restored "fail $how"
    done
}

run_scenarios "$@"
echo "terminal_test: ${*:-every scenario} passed"
