# Shared by the shell_*_test.sh scripts: runs the real quorvel in an 80x25
# tmux pane on a private server, in a temporary copy of sample/, with the
# printer going to a file there. Sourced with BUILD_DIR and SOURCE_DIR as $1 $2.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
QUORVEL="$BUILD_DIR/quorvel"
SOCKET="quorvel-shell-$$-$RANDOM"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-shell-XXXXXX")
PRINTER="$WORK/printer.out"

cleanup() {
    tmux -L "$SOCKET" kill-server 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

cp "$SOURCE_DIR"/sample/* "$WORK"/
chmod -R u+w "$WORK"

# Starts quorvel in the pane; its exit status lands in $WORK/exit.status.
start_quorvel() {
    local printer=${1:-$PRINTER}
    tmux -L "$SOCKET" -f /dev/null new-session -d -s q -x 80 -y 25 \
        "cd '$WORK' && stty -g > '$WORK/stty.before' && QUORVEL_PRINTER='$printer' TERM=xterm-256color '$QUORVEL'; echo \$? > '$WORK/exit.status'; stty -g > '$WORK/stty.after'; exec sleep 600"
}

capture() { tmux -L "$SOCKET" capture-pane -p -t q; }
row() { capture | sed -n "${1}p"; }
send() { tmux -L "$SOCKET" send-keys -t q "$@"; }
type_text() { tmux -L "$SOCKET" send-keys -t q -l "$1"; }

fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    capture >&2 || true
    exit 1
}

# Waits until the pane shows the text (a fixed string), at most $2 seconds.
wait_for() {
    local text=$1 limit=${2:-10}
    local deadline=$((SECONDS + limit))
    while ((SECONDS <= deadline)); do
        if capture | grep -qF -- "$text"; then return 0; fi
        sleep 0.05
    done
    fail "timed out waiting for: $text"
}

# Waits until the pane no longer shows the text.
wait_gone() {
    local text=$1 limit=${2:-10}
    local deadline=$((SECONDS + limit))
    while ((SECONDS <= deadline)); do
        if ! capture | grep -qF -- "$text"; then return 0; fi
        sleep 0.05
    done
    fail "timed out waiting for the screen to lose: $text"
}

# Waits for the program to end and returns its exit status.
wait_exit() {
    local deadline=$((SECONDS + 10))
    while ((SECONDS <= deadline)); do
        if [[ -s "$WORK/exit.status" && -e "$WORK/stty.after" ]]; then cat "$WORK/exit.status"; return 0; fi
        sleep 0.05
    done
    fail "quorvel did not end"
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
