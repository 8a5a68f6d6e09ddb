# Shared by the real-terminal tests and the terminal measurements: a private
# tmux server on a socket inside the test's own temporary folder, one way to
# launch a program in a pane, one check that the terminal was given back,
# waits on conditions (never fixed sleeps), and a clean end: the server and
# the folder go when the script ends. Source it; $tmux_socket, if set, only
# names the test in messages.

export LC_ALL=C.UTF-8
work=$(mktemp -d)
chmod 755 "$work"  # so a program run as another user can reach its files

# Each start_pane gets a server of its own: a server that is still shutting
# down could otherwise take the next one's first command with it.
tmux_run=0
tm() { tmux -S "$work/tmux-$tmux_run" -f /dev/null "$@"; }

# The end, also after a failure: the server goes, and with it the pane's
# processes; a program launched last that outlives it is ended too.
cleanup() {
    tm kill-server 2>/dev/null || true
    if [[ -s $work/pid ]] && kill -0 "$(cat "$work/pid")" 2>/dev/null; then
        kill -KILL "$(cat "$work/pid")" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL${tmux_socket:+ ($tmux_socket)}: $*" >&2
    echo "--- the screen at the failure:" >&2
    tm capture-pane -p -t probe >&2 2>/dev/null || true
    exit 1
}

# Microseconds on a clock that does not jump; deadlines with sub-second resolution.
now_us() { local t=$EPOCHREALTIME; echo $((${t%[.,]*} * 1000000 + 10#${t#*[.,]})); }
seconds_us() { awk -v s="$1" 'BEGIN { printf "%d", s * 1000000 }'; }

# wait_until SECONDS WHAT COMMAND...: polls COMMAND every 20 ms until it
# succeeds; fails naming WHAT when SECONDS (a fraction allowed) pass first.
wait_until() {
    local end=$(($(now_us) + $(seconds_us "$1"))) what=$2
    shift 2
    until "$@"; do
        (($(now_us) < end)) || fail "timed out after waiting for $what"
        sleep 0.02
    done
}

# start_pane COMMAND...: a fresh session running the command under sh, of
# $pane_columns x $pane_rows (80x25 unless set). Everything the pane sends to
# its terminal is kept in $pane_output, from the first byte (the pipe starts
# in the same tmux command as the session).
pane_columns=80
pane_rows=25
start_pane() {
    tm kill-server 2>/dev/null || true
    tmux_run=$((tmux_run + 1))
    pane_output=$work/pane-output-$tmux_run
    : > "$pane_output"
    tm new-session -d -x "$pane_columns" -y "$pane_rows" -s probe "$*" \; pipe-pane -t probe -O "cat >> '$pane_output'"
}

screen_text() { tm capture-pane -p -t probe 2>/dev/null; }
screen_row() { screen_text | sed -n "${1}p"; }

screen_shows() { screen_text | grep -qF -- "$1"; }
screen_lacks() { ! screen_text | grep -qF -- "$1"; }
file_filled() { [[ -s $1 ]]; }

# wait_for TEXT [SECONDS]: until the screen shows TEXT somewhere.
wait_for() { wait_until "${2:-10}" "the screen to show '$1'" screen_shows "$1"; }
# wait_gone TEXT [SECONDS]: until the screen no longer shows TEXT.
wait_gone() { wait_until "${2:-10}" "the screen to lose '$1'" screen_lacks "$1"; }
# wait_file PATH [SECONDS]: until the file exists and is not empty.
wait_file() { wait_until "${2:-10}" "$1" file_filled "$1"; }

# The bells the pane has sent so far: a refused key beeps, so the bell count
# tells that a key was read and refused, where the screen alone cannot.
bells() { tr -cd '\a' < "$pane_output" | wc -c; }
bells_reach() { (($(bells) >= $1)); }
# settled_bells: the count once the copy of the pane's output has caught up
# with the screen (it comes through a pipe, a moment behind): two readings
# 50 ms apart agree. For a baseline to count from, and for exact counts.
settled_bells() {
    local last now
    now=$(bells)
    until [[ $now == "${last:-}" ]]; do
        last=$now
        sleep 0.05
        now=$(bells)
    done
    echo "$now"
}
# wait_bells COUNT [SECONDS]: until COUNT bells have come in all.
wait_bells() { wait_until "${2:-10}" "bell number $1 (only $(bells) came)" bells_reach "$1"; }

# launched COMMAND: a shell command that runs COMMAND as a process whose id
# program_pid can tell.
launched() { printf "sh -c 'echo \$\$ > %s/pid; exec %s'" "$work" "$*"; }
program_pid() {
    wait_file "$work/pid"
    cat "$work/pid"
}

# launch DIR SETUP COMMAND: the one way the tests start a program in a fresh
# pane. In DIR, sh records the terminal settings ($work/before), runs SETUP
# (shell commands: exports, traps, limits) and COMMAND in a subshell of their
# own with TERM=$pane_term and no core dumps, then records its exit status
# ($work/status) and the settings again ($work/after). The pane then stays, so
# its screen can still be read, until its terminal goes away: the waiting cat
# ends with the terminal whatever signals the program was set to ignore.
pane_term=xterm-256color
launch() {
    local dir=$1 setup=${2:-:} command=$3
    rm -f "$work/before" "$work/after" "$work/status" "$work/pid"
    start_pane "cd '$dir' && stty -g > '$work/before'; (ulimit -c 0; export TERM=$pane_term; $setup; $(launched "$command")); echo \$? > '$work/status'; stty -g > '$work/after'; exec cat > /dev/null"
}

pane_flags() { tm display -p -t probe '#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}'; }

# check_restored HOW: the program launched last has ended and given the
# terminal back as it found it: the same settings, the main screen, the
# cursor shown, the keypad in normal mode.
check_restored() {
    wait_file "$work/after"
    cmp -s "$work/before" "$work/after" ||
        fail "$1: terminal settings not restored: $(cat "$work/before") / $(cat "$work/after")"
    [[ $(pane_flags) == "0 1 0" ]] || fail "$1: alternate screen, cursor, keypad flags are '$(pane_flags)', not '0 1 0'"
}

# exit_status: the exit status of the program launched last, once it has ended.
exit_status() {
    wait_file "$work/status"
    cat "$work/status"
}

# wait_ended PID WHAT [SECONDS]: until the process has ended. A process whose
# parent went first waits as a zombie until init collects it, which may take
# a while: ended is ended.
process_gone() {
    ! kill -0 "$1" 2>/dev/null && return 0
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [[ ${stat%% *} == Z ]]
}
wait_ended() { wait_until "${3:-10}" "$2" process_gone "$1"; }

# working_in DIR: the ids of the processes whose working directory is DIR or
# below it; no_process_in DIR succeeds when there is none.
working_in() {
    local p
    for p in /proc/[0-9]*; do
        [[ $(readlink "$p/cwd" 2>/dev/null) == "$1"* ]] && echo "${p#/proc/}"
    done
    return 0
}
no_process_in() { [[ -z $(working_in "$1") ]]; }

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

# run_scenarios NAME...: runs the functions scenario_NAME; with no names,
# every scenario_* function the script defines, in order. CTest gives each
# scenario of a script an entry of its own (tests/CMakeLists.txt finds them
# by their "scenario_NAME() {" lines), so one failure hides no other.
run_scenarios() {
    local names=("$@") name
    if ((${#names[@]} == 0)); then
        mapfile -t names < <(declare -F | awk '$3 ~ /^scenario_/ { sub(/^scenario_/, "", $3); print $3 }')
    fi
    for name in "${names[@]}"; do
        declare -F "scenario_$name" > /dev/null || fail "no scenario '$name'"
        "scenario_$name"
        echo "scenario $name: passed"
    done
}

# sample_books SAMPLE_DIR REPORT: $books, a folder with the sample ledger of
# SAMPLE_DIR and ONE.REP holding REPORT (printf's backslash escapes), and the
# ledger's checksums kept for check_ledger.
sample_books() {
    books=$work/books
    mkdir -p "$books"
    cp "$1/11-11.ACC" "$1/11-11.TRN" "$books/"
    printf '%b' "$2" > "$books/ONE.REP"
    (cd "$books" && sha256sum 11-11.ACC 11-11.TRN > "$work/ledger.sum")
}

# check_ledger WHAT: fails unless the ledger files are byte for byte as sample_books found them.
check_ledger() { (cd "$books" && sha256sum -c --quiet "$work/ledger.sum") || fail "$1: a ledger file changed"; }
