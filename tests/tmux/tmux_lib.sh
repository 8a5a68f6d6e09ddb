# Shared by the real-terminal tests and the terminal measurements: a private
# tmux server, waits that poll the screen instead of sleeping, and a clean end.
# Source it after setting $tmux_socket; it kills its server on exit.

export LC_ALL=C.UTF-8
work=$(mktemp -d)

# Each start_pane gets a server of its own: a server that is still shutting
# down could otherwise take the next one's first command with it.
tmux_run=0
tm() { tmux -L "$tmux_socket-$tmux_run" -f /dev/null "$@"; }

cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- the screen at the failure:" >&2
    tm capture-pane -p -t probe >&2 2>/dev/null || true
    exit 1
}

# start_pane COMMAND...: a fresh 80x25 session running the command under sh.
start_pane() {
    tm kill-server 2>/dev/null || true
    tmux_run=$((tmux_run + 1))
    tm new-session -d -x 80 -y 25 -s probe "$*"
}

screen_text() { tm capture-pane -p -t probe 2>/dev/null; }
screen_row() { screen_text | sed -n "${1}p"; }

# wait_for TEXT [SECONDS]: until the screen shows TEXT somewhere.
wait_for() {
    local text=$1 end=$((SECONDS + ${2:-10}))
    until screen_text | grep -qF -- "$text"; do
        ((SECONDS < end)) || fail "timed out waiting for the screen to show '$text'"
        sleep 0.05
    done
}

# wait_file PATH [SECONDS]: until the file exists and is not empty.
wait_file() {
    local end=$((SECONDS + ${2:-10}))
    until [[ -s $1 ]]; do
        ((SECONDS < end)) || fail "timed out waiting for $1"
        sleep 0.05
    done
}

# launched COMMAND: a shell command that runs COMMAND as a process whose id
# program_pid can tell.
launched() { printf "sh -c 'echo \$\$ > %s/pid; exec %s'" "$work" "$*"; }
program_pid() {
    wait_file "$work/pid"
    cat "$work/pid"
}

pane_flags() { tm display -p -t probe '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}'; }

# to_report_mode NAME: quorvel's report dialog from the main menu, with the
# sample ledger 11-11 and report NAME, up to the month-or-year question.
to_report_mode() {
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    tm send-keys -t probe 1 1 1 1
    wait_for "Enter report name:"
    tm send-keys -t probe "$1" Enter
    wait_for "Month or Year to date"
}
