#!/usr/bin/env bash
# A report run seen on a real terminal as it goes: over three million
# transactions the screen, sampled while the balances are computed, shows the
# mode letter just typed, "Computing balances..." and the TRANS: counter at
# several values; keys typed meanwhile are kept, fifteen of them, and act
# afterwards, the rest dropped with the bell; and with a printer that is read
# slowly the trace rows stand on the screen while the run waits for it.
# Usage: terminal_run_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
quorvel=$build/quorvel
make_ledger=$build/tools/make_ledger
[[ -x $quorvel && -x $make_ledger ]] || { echo "FAIL: $quorvel or $make_ledger is not built" >&2; exit 1; }
tmux_socket=quorvel-terminal-run-$$
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
(cd "$books" && "$make_ledger" bench 12-34 3000000 > /dev/null)
printf 'PH,1\r\nLF\r\n' > "$books/ONE.REP"

# start_program PRINTER: the program in the pane, its output also kept in $work/out.
start_program() {
    rm -f "$work/out" "$work/gate"
    mkfifo "$work/gate"
    start_pane "cd $books; read go < $work/gate; TERM=xterm-256color QUORVEL_PRINTER=$1 exec $quorvel"
    tm pipe-pane -t probe -O "cat > $work/out"
    echo go > "$work/gate"
    wait_for "Enter monitor type"
    tm send-keys -t probe c
    wait_for "Print report"
}

# to_mode REPORT: the dialog on the generated books up to the mode question.
to_mode() {
    tm send-keys -t probe p
    wait_for "Enter ledger file name"
    tm send-keys -t probe 1 2 3 4
    wait_for "Enter report name:"
    tm send-keys -t probe -l "$1"
    tm send-keys -t probe Enter
    wait_for "Month or Year to date"
}

# --- The computation seen as it runs -------------------------------------------
start_program "$work/LPT1.PRN"
to_mode ONE
tm send-keys -t probe y
declare -A counters=()
saw_mode=0 saw_computing=0 samples=0
end=$((SECONDS + 30))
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
((${#counters[@]} >= 2)) || fail "the TRANS: counter was seen at ${#counters[@]} values: ${!counters[*]} ($samples samples)"
echo "counters seen: ${#counters[@]} values in $samples samples"

# --- Keys typed during the run: fifteen kept, the rest refused with the bell ----
# P, the ledger 12-34 and ten letters are fifteen keys; K to O are five more.
bells_before=$(tr -cd '\a' < "$work/out" | wc -c)
to_mode ONE
tm send-keys -t probe y
wait_for "TRANS:"
tm send-keys -t probe -l "p1234ABCDEFGHIJKLMNO"
wait_for "Enter report name:" 30
wait_for "ABCDEFGHIJ"
sleep 0.3
row=$(screen_text | grep -F "Enter report name:")
[[ $row == *"ABCDEFGHIJ░░"* ]] || fail "the kept keys did not act as typed: '$row'"
bells=$(($(tr -cd '\a' < "$work/out" | wc -c) - bells_before))
((bells >= 5)) || fail "the five keys beyond the fifteen gave $bells bells, not 5"
tm send-keys -t probe F1
wait_for "Print report"

# --- A printer read slowly: the trace stands on the screen while it waits -------
# 3000 lines of 60 bytes fill the pipe many times over. The reader holds the
# pipe open but reads nothing until told, then reads it a byte at a time.
cp "$source_dir/sample/11-11.ACC" "$source_dir/sample/11-11.TRN" "$books/"
line=$(printf 'PTX,%056d' 0)
for ((i = 0; i < 3000; i++)); do printf '%s\r\nLF\r\n' "$line"; done > "$books/SLOW.REP"
mkfifo "$work/printer"
(
    exec 3< "$work/printer"
    until [[ -e $work/read_now ]]; do sleep 0.05; done
    while IFS= read -r -u 3 _; do :; done
) &
reader=$!
trap 'kill $reader 2> /dev/null; cleanup' EXIT
start_program "$work/printer"
tm send-keys -t probe p
wait_for "Enter ledger file name"
tm send-keys -t probe 1 1 1 1
wait_for "Enter report name:"
tm send-keys -t probe -l SLOW
tm send-keys -t probe Enter
wait_for "Month or Year to date"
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
echo "terminal_run_test: all checks passed"
