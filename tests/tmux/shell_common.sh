# Shared by the shell_*_test.sh scripts: runs the real quorvel in an 80x25
# tmux pane on a private server (tmux_lib.sh), in a temporary copy of sample/,
# with the printer going to a file there. Sourced with BUILD_DIR and SOURCE_DIR
# as $1 $2.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
QUORVEL="$BUILD_DIR/quorvel"
tmux_socket="quorvel-shell-$$-$RANDOM"
# shellcheck source=tmux_lib.sh
source "$SOURCE_DIR/tests/tmux/tmux_lib.sh"
WORK=$work
PRINTER="$WORK/printer.out"

cp "$SOURCE_DIR"/sample/* "$WORK"/
chmod -R u+w "$WORK"

# Starts quorvel in the pane; its exit status lands in $WORK/exit.status.
start_quorvel() {
    local printer=${1:-$PRINTER}
    start_pane "cd '$WORK' && stty -g > '$WORK/stty.before' && QUORVEL_PRINTER='$printer' TERM=xterm-256color '$QUORVEL'; echo \$? > '$WORK/exit.status'; stty -g > '$WORK/stty.after'; exec sleep 600"
}

capture() { screen_text; }
row() { screen_row "$1"; }
send() { tm send-keys -t probe "$@"; }
type_text() { tm send-keys -t probe -l "$1"; }

# Waits until the pane no longer shows the text.
wait_gone() {
    local text=$1 end=$((SECONDS + ${2:-10}))
    while screen_text | grep -qF -- "$text"; do
        ((SECONDS < end)) || fail "timed out waiting for the screen to lose: $text"
        sleep 0.05
    done
}

# Waits for the program to end and returns its exit status.
wait_exit() {
    wait_file "$WORK/stty.after"
    wait_file "$WORK/exit.status"
    cat "$WORK/exit.status"
}

# The title, then the monitor choice, then the menu.
to_menu() {
    wait_for "Enter monitor type:"
    send "${1:-m}"
    wait_for "Print instructions"
}

# From the menu to question 2 with the sample ledger.
to_question_2() {
    send P
    wait_for "Enter ledger file name (MM-YY ie 03-89):"
    type_text 1111
    wait_for "Enter report name:"
}

# Fails when the file holds a byte sequence (given as printf escapes) or not.
contains_bytes() { grep -qaF -- "$(printf "$2")" "$1"; }
