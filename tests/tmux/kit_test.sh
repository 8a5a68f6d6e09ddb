#!/usr/bin/env bash
# The text-screen kit in a real terminal: the four box styles come out as their
# glyphs, and the report dialog's three fields, driven by the keys tmux sends
# (F1-F6, Backspace, Escape, a cursor key, ENTER, a UTF-8 letter), show their
# marks and colours and return the right texts and key codes. The terminal is
# restored when the program ends and when SIGTERM or SIGHUP ends it.
# Usage: kit_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
demo=$build/tests/tmux/kit_demo
[[ -x $demo ]] || { echo "FAIL: $demo is not built" >&2; exit 1; }
tmux_socket=kit
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

legend="     F1-EXIT  F2-BACK  F3-CONSOLE (SCREEN)  F4-PRINTER  F5-SKIP  F6-SAVE"

run_demo() {
    rm -f "$work/result"
    launch "$work" : "$demo $work/result"
}

repeat() { local out="" i; for ((i = 0; i < $2; i++)); do out+=$1; done; printf '%s' "$out"; }

# cells ROW COLUMN LENGTH: the characters of a row from a column on.
cells() { local row; row=$(screen_row "$1"); printf '%s' "${row:$(($2 - 1)):$3}"; }

# wait_cells ROW COLUMN TEXT: until the screen holds TEXT there.
cells_show() { [[ $(cells "$1" "$2" ${#3}) == "$3" ]]; }
wait_cells() { wait_until 10 "($1, $2) to show '$3' (it shows '$(cells "$1" "$2" ${#3})')" cells_show "$@"; }

# The SGR codes tmux holds for a row, to tell the field colours from the normal ones.
row_colours() { tm capture-pane -p -e -t probe | sed -n "${1}p"; }
field_bg=$'\e[48;5;124m'  # colour 4, red: the colour scheme's field background
check_field_colours() {  # ROW TEXT: TEXT stands on the field background
    [[ $(row_colours "$1") == *"$field_bg$2"* ]] || fail "row $1: '$2' is not in the field colours: $(row_colours "$1" | cat -v)"
}
check_normal_colours() {  # ROW: nothing on the row in the field colours
    [[ $(row_colours "$1") != *"$field_bg"* ]] || fail "row $1 still has field colours: $(row_colours "$1" | cat -v)"
}

key() { tm send-keys -t probe "$@"; }

run_demo
wait_for "Type a letter:"

# --- The four box styles --------------------------------------------------------
[[ $(screen_row 1) == "╔$(repeat ═ 78)╗" ]] || fail "style 1 top: $(screen_row 1)"
[[ $(screen_row 2) == "║$(repeat ' ' 34)KIT DEMO$(repeat ' ' 36)║" ]] || fail "style 1 sides: $(screen_row 2)"
[[ $(screen_row 3) == "╚$(repeat ═ 78)╝" ]] || fail "style 1 bottom: $(screen_row 3)"
[[ $(screen_row 4) == "$(repeat ' ' 19)┌$(repeat ─ 58)┐" ]] || fail "style 2 top: $(screen_row 4)"
[[ $(cells 6 20 60) == "│$(repeat ' ' 58)│" ]] || fail "style 2 sides: $(screen_row 6)"
[[ $(screen_row 10) == "$(repeat ' ' 19)└$(repeat ─ 58)┘" ]] || fail "style 2 bottom: $(screen_row 10)"
[[ $(screen_row 12) == "$(repeat ▒ 39) $(repeat █ 40)" ]] || fail "styles 3 and 4 top: $(screen_row 12)"
[[ $(screen_row 13) == "▒$(repeat ' ' 37)▒ █$(repeat ' ' 38)█" ]] || fail "styles 3 and 4 sides: $(screen_row 13)"
[[ $(screen_row 14) == "$(repeat ▒ 39) $(repeat █ 40)" ]] || fail "styles 3 and 4 bottom: $(screen_row 14)"

# --- A UTF-8 letter arrives as its code page 437 code ---------------------------
key é
wait_for "Type a letter: 130"
[[ $(screen_row 25) == "$legend" ]] || wait_for "$legend"
[[ $(screen_row 25) == "$legend" ]] || fail "legend: '$(screen_row 25)'"

# --- Round 1: typing, the literal, backspace, completion, refused keys, F3 -------
wait_cells 5 57 "░░-░░"
check_field_colours 5 "░░-░░"
key 1
wait_cells 5 57 "1░-░░"
key 2
wait_cells 5 57 "12-░░"
key BSpace
wait_cells 5 57 "1█░░░"
key 7
wait_cells 5 57 "17-░░"
key 3
key 4
wait_cells 7 47 "░░░░░░░░░░░░"
[[ $(cells 5 57 5) == "17-34" ]] || fail "field A after completing: '$(cells 5 57 5)'"
check_normal_colours 5
wait_for "ROUND 1 A [17-34] 0"

key -l ledger
wait_cells 7 47 "LEDGER░░░░░░"
key Escape
key Up
key s
wait_cells 7 47 "LEDGERS░░░░░"
# Escape and the cursor key are refused with a bell each, and nothing else:
# the s typed after them is the field's next letter.
wait_bells 2
[[ $(settled_bells) -eq 2 ]] || fail "$(bells) bells for Escape and Up, not 2"
key F3
wait_for "ROUND 1 B [LEDGERS] 3"
[[ $(cells 7 47 12) == "LEDGERS     " ]] || fail "field B after F3: '$(cells 7 47 12)'"
check_normal_colours 7
wait_cells 9 55 "░"
key m
wait_for "ROUND 1 C [M] 0"
[[ $(cells 9 55 1) == "M" ]] || fail "field C: '$(cells 9 55 1)'"

# --- Round 2: F2, ENTER on an empty field, F4 --------------------------------------
wait_cells 5 57 "░░-░░"
key F2
wait_for "ROUND 2 A [] 2"
[[ $(cells 5 57 5) == "     " ]] || fail "field A after F2 is not blanked: '$(cells 5 57 5)'"
key Enter
wait_for "ROUND 2 B [] 7"
key F4
wait_for "ROUND 2 C [] 4"

# --- Round 3: F5 after a digit, F6, F1 leaves the field as drawn ------------------
wait_cells 5 57 "░░-░░"
key 9
wait_cells 5 57 "9░-░░"
key F5
wait_for "ROUND 3 A [9] 5"
key F6
wait_for "ROUND 3 B [] 6"
key F1
wait_for "ROUND 3 C [] 1"
[[ $(cells 9 55 1) == "░" ]] || fail "field C after F1 is not left as drawn: '$(cells 9 55 1)'"
check_field_colours 9 "░"

# --- Round 4: ENTER after one digit, then Q ends the rounds -------------------------
wait_cells 5 57 "░░-░░"
key 1
wait_cells 5 57 "1░-░░"
key Enter
wait_for "ROUND 4 A [1] 0"
key Enter
wait_for "ROUND 4 B [] 7"
key q
wait_for "DONE - press a key"

expected="KEY 130
A [17-34] 0
B [LEDGERS] 3
C [M] 0
A [] 2
B [] 7
C [] 4
A [9] 5
B [] 6
C [] 1
A [1] 0
B [] 7
C [Q] 0"
[[ $(cat "$work/result") == "$expected" ]] || fail "results differ:
$(diff <(echo "$expected") "$work/result")"

key x
check_restored "the ordinary end"
[[ $(exit_status) == 0 ]] || fail "exit status $(exit_status)"

# --- Ended by a signal in the middle of a field -------------------------------------
for signal in TERM HUP; do
    run_demo
    wait_for "Type a letter:"
    key a
    wait_for "$legend"
    kill -s "$signal" "$(program_pid)"
    check_restored "SIG$signal"
done

echo "kit_test: all checks passed"
