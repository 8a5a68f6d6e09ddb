#!/usr/bin/env bash
# The printer on the full screen. A printer that refuses bytes never holds the
# menu: the menu's byte 18 waits for the next printout, and a report on such a
# printer ends on the general error screen, which names the destination and
# the reason on row 8, and ENTER brings the menu back. A FIFO that a spooler
# reads gets every printout whole, as one job each, byte for byte; one that
# stops reading is said to be not responding on row 25 and, after the time
# limit, is a Device timeout.
source "$(dirname "$0")/shell_common.sh"
# The helpers this script starts in the background end with it.
helpers=()
end_helpers() {
    local p
    for p in "${helpers[@]}"; do kill "$p" 2>/dev/null || true; done
    if [[ -s $WORK/spool.reader ]]; then kill "$(cat "$WORK/spool.reader")" 2>/dev/null || true; fi
    cleanup
}
trap end_helpers EXIT

printf 'PH,1\r\nPA,1,###,###.##\r\nLF\r\nPTX,END\r\nLF\r\n' > "$WORK/PIPE.REP"

# run_pipe_report: the report PIPE in month mode, from the menu.
run_pipe_report() {
    to_report_mode PIPE
    type_text M
}

# An error screen for the report, its reason on row 8, and ENTER to the menu.
expect_report_error() {
    wait_for "has occurred in" 30
    [[ "$(row 2)" == "Error $1  has occurred in"* ]] || fail "error line: $(row 2)"
    [[ "$(row 8)" == "$2"* ]] || fail "reason row: $(row 8)"
    [[ "$(row 6)" == "Please call technical support if you need assistance."* ]] || fail "the error text changed"
    send Enter
    wait_for "Print instructions"
}

# /dev/full refuses every byte: the menu is usable, the report fails.
start_quorvel /dev/full
to_menu
run_pipe_report
expect_report_error 27 "cannot write /dev/full: No space left on device"
tm kill-server

# A folder that does not exist: the same, and the menu after ENTER stays.
start_quorvel "$WORK/no/such/dir/x.prn"
to_menu
run_pipe_report
expect_report_error 76 "cannot open $WORK/no/such/dir/x.prn: No such file or directory"
[[ "$(capture)" != *"has occurred in"* ]] || fail "the error screen came back"
send q
wait_for "Press ENTER to conclude program"
send Enter
[[ "$(wait_exit)" == 0 ]] || fail "exit status"

# A spooler on a FIFO, as `while :; do cat fifo > job.N; done`: each report is
# one job, the menu's byte 18 first, then the bytes the batch mode prints.
(cd "$WORK" && "$QUORVEL" run --ledger 11-11 --report PIPE --printer "$WORK/alone.prn" > /dev/null) ||
    fail "the report alone"
mkfifo "$WORK/spool"
(
    n=0
    while [[ ! -e $WORK/spool.stop ]]; do
        n=$((n + 1))
        cat "$WORK/spool" > "$WORK/job.tmp" &
        echo $! > "$WORK/spool.reader"
        wait $! || true
        [[ -s $WORK/job.tmp ]] && mv "$WORK/job.tmp" "$WORK/job.$n"
    done
) &
spooler=$!
helpers+=("$spooler")
stop_spooler() {
    touch "$WORK/spool.stop"
    # A reader waiting in its opening is given a writer that writes nothing.
    timeout 5 sh -c ": > '$WORK/spool'" 2>/dev/null || true
    kill "$(cat "$WORK/spool.reader")" 2>/dev/null || true
    wait "$spooler" 2>/dev/null || true
}
job_came() { [[ -e $WORK/job.$1 ]]; }
start_quorvel "$WORK/spool"
to_menu
run_pipe_report
wait_for "Print instructions" 30
wait_until 10 "the first job" job_came 1
run_pipe_report
wait_for "Print instructions" 30
wait_until 10 "the second job" job_came 2
(printf '\x12'; cat "$WORK/alone.prn") > "$WORK/expected.job"
cmp -s "$WORK/job.1" "$WORK/expected.job" || fail "the first job is not the printout"
cmp -s "$WORK/job.2" "$WORK/expected.job" || fail "the second job is not the printout"
stop_spooler
send q
wait_for "Press ENTER to conclude program"
send Enter
[[ "$(wait_exit)" == 0 ]] || fail "exit status after the FIFO printer"

# A FIFO that is opened but never read, with a report larger than the pipe:
# "not responding" on row 25 within the notice time, then Device timeout at
# the limit, and the menu after ENTER.
rm -f "$WORK/stalled"
mkfifo "$WORK/stalled"
sleep 600 < "$WORK/stalled" &  # holds the FIFO open for reading, reads nothing
holder=$!
helpers+=("$holder")
{
    for i in $(seq 1 400); do printf 'PTX,%0200d\r\nLF\r\n' "$i"; done
} > "$WORK/BIG.REP"
launch "$WORK" "export QUORVEL_PRINTER='$WORK/stalled' QUORVEL_PRINTER_NOTICE=0.5 QUORVEL_PRINTER_TIMEOUT=4" "$QUORVEL"
to_menu
to_report_mode BIG
type_text M
started=$(now_us)
wait_for "The printer is not responding; waiting up to 4 seconds: " 10
# On row 25, cut to the row: the error screen names the whole path later.
[[ "$(row 25)" == *"The printer is not responding; waiting up to 4 seconds: ${WORK:0:10}"* ]] ||
    fail "the notice is not on row 25: $(row 25)"
wait_for "has occurred in" 15
(($(now_us) - started >= 4000000)) || fail "the timeout came before its limit"
[[ "$(row 2)" == "Error 24  has occurred in"* ]] || fail "error line: $(row 2)"
[[ "$(row 8)" == "cannot write $WORK/stalled: the printer took nothing for 4 seconds"* ]] || fail "reason row: $(row 8)"
kill "$holder" 2>/dev/null || true
send Enter
wait_for "Print instructions"
send q
wait_for "Press ENTER to conclude program"
send Enter
[[ "$(wait_exit)" == 0 ]] || fail "exit status after the stalled printer"
echo "ok"
