# Shared by the shell_*_test.sh scripts: runs the real quorvel in an 80x25
# tmux pane on a private server (tmux_lib.sh), in a temporary copy of sample/,
# with the printer going to a file there. Sourced with BUILD_DIR and SOURCE_DIR
# as $1 $2.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
QUORVEL="$BUILD_DIR/quorvel"
tmux_socket="shell-$(basename "$0" .sh)"
# shellcheck source=tmux_lib.sh
source "$SOURCE_DIR/tests/tmux/tmux_lib.sh"
WORK=$work
PRINTER="$WORK/printer.out"

cp "$SOURCE_DIR"/sample/* "$WORK"/
chmod -R u+w "$WORK"

# Starts quorvel in the pane with the shared launcher; its exit status and
# the terminal settings before and after are kept as $WORK/exit.status,
# $WORK/stty.before and $WORK/stty.after too.
start_quorvel() {
    local printer=${1:-$PRINTER}
    launch "$WORK" "export QUORVEL_PRINTER='$printer'" "$QUORVEL"
    ln -sf before "$WORK/stty.before"
    ln -sf after "$WORK/stty.after"
    ln -sf status "$WORK/exit.status"
}

capture() { screen_text; }
row() { screen_row "$1"; }
send() { tm send-keys -t probe "$@"; }
type_text() { tm send-keys -t probe -l "$1"; }

# Waits for the program to end and returns its exit status.
wait_exit() {
    wait_file "$work/after"
    exit_status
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
