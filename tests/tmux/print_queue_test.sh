#!/usr/bin/env bash
# Print queues as printers, against a CUPS scheduler of the test's own
# (cups_lib.sh): one job per printout in the form the queue takes, titled by
# what was printed, and every refusal of the service a printer failure, in
# the batch mode and on the full screen.
source "$(dirname "$0")/shell_common.sh"
# shellcheck source=cups_lib.sh
source "$SOURCE_DIR/tests/tmux/cups_lib.sh"

cd "$WORK"
# The time of day printed in a report, which two runs do not share.
without_time() { LC_ALL=C sed -E 's/[0-9]{2}:[0-9]{2}:[0-9]{2}/hh:mm:ss/g'; }
# The words of a text, one a line.
words() { tr -s ' \t\f\r\n' '\n\n\n\n\n' | grep -v '^$' | without_time; }
quit_quorvel() {
    send q
    wait_for "Press ENTER to conclude program"
    send Enter
    [[ $(wait_exit) == 0 ]] || fail "exit status"
}
batch() { timeout 60 "$QUORVEL" run -l 11-11 "$@" > "$WORK/trace" 2> "$WORK/err"; }
err_has() { grep -qF -- "$1" "$WORK/err" || fail "stderr lacks '$1': $(cat "$WORK/err")"; }

# To the raw queue a report is the bytes a file gets, the time of day aside;
# the job is titled by the report and the books, and its id is named.
scenario_raw_queue_gets_the_printer_bytes() {
    start_scheduler
    batch -r BALANCE -m Y -p cups:raw || fail "run to cups:raw: status $?"
    grep -qE "^quorvel run: job raw-[0-9]+ sent to cups:raw$" "$WORK/err" || fail "no job id: $(cat "$WORK/err")"
    batch -r BALANCE -m Y -p BALANCE.PRN || fail "run to a file"
    wait_jobs raw 1
    cmp <(without_time < "$(job_file raw 1)") <(without_time < BALANCE.PRN) || fail "the raw job differs from the file"
    [[ $(job_type raw 1) == application/vnd.cups-raw ]] || fail "raw job type $(job_type raw 1)"
    [[ $(job_title raw 1) == "BALANCE.REP 11-11" ]] || fail "raw job title '$(job_title raw 1)'"
    # Forced to PDF, the raw queue gets PDF.
    batch -r TRIAL -m Y -p 'cups:raw?form=pdf' || fail "run to cups:raw?form=pdf"
    wait_jobs raw 2
    [[ $(job_type raw 2) == application/pdf ]] || fail "forced PDF job type $(job_type raw 2)"
}

# A queue with a driver gets the printout laid out as quorvel render lays it
# out, on the queue's default paper (A4 here) unless the destination says.
scenario_page_queue_gets_pdf() {
    start_scheduler
    batch -r INCOME -m Y -p cups:pages || fail "run to cups:pages: status $?"
    batch -r INCOME -m Y -p INCOME.PRN || fail "run to a file"
    wait_jobs pages 1
    [[ $(job_type pages 1) == application/pdf ]] || fail "job type $(job_type pages 1)"
    [[ $(job_title pages 1) == "INCOME.REP 11-11" ]] || fail "job title '$(job_title pages 1)'"
    cmp <(pdftotext -layout "$(job_file pages 1)" - | words) <("$QUORVEL" render --text INCOME.PRN | words) ||
        fail "the PDF's words differ from render --text's"
    pdfinfo "$(job_file pages 1)" | grep -q "Page size: *595.* x 841.* pts (A4)" || fail "not A4: $(pdfinfo "$(job_file pages 1)")"
    batch -r INCOME -m Y -p 'cups:pages?paper=letter,fit' || fail "run to cups:pages?paper=letter,fit"
    wait_jobs pages 2
    pdfinfo "$(job_file pages 2)" | grep -q "Page size: *612 x 792 pts (letter)" || fail "not letter"
    # Forced raw, the page queue gets the bytes.
    batch -r INCOME -m Y -p 'cups:pages?form=raw' || fail "run to cups:pages?form=raw"
    wait_jobs pages 3
    [[ $(job_type pages 3) == application/vnd.cups-raw ]] || fail "forced raw job type $(job_type pages 3)"
}

# cups: alone is the default queue, as lp finds it: the service's, then the
# user's own choice (lpoptions -d).
scenario_default_queue() {
    start_scheduler
    # The README's two lines: the first says which queue the second prints on.
    local readme
    readme=$(sed -n '/^### A printer of the system/,/^## /p' "$SOURCE_DIR/README.md")
    grep -qE '^    lpstat -d ' <<< "$readme" || fail "the README no longer shows lpstat -d"
    grep -qE '^    QUORVEL_PRINTER=cups: quorvel ' <<< "$readme" || fail "the README no longer shows QUORVEL_PRINTER=cups:"
    lpstat -d | grep -qx "system default destination: raw" || fail "lpstat -d: $(lpstat -d)"
    export QUORVEL_PRINTER=cups:
    batch -r BALANCE || fail "run to cups: (the service's default)"
    unset QUORVEL_PRINTER
    wait_jobs raw 1
    mkdir -p "$HOME/.cups"
    echo "Default pages" > "$HOME/.cups/lpoptions"
    batch -r BALANCE -p cups: || fail "run to cups: (the user's default)"
    wait_jobs pages 1
    # A file named like a queue is a file.
    batch -r BALANCE -p ./cups:raw || fail "run to ./cups:raw"
    [[ -s cups:raw ]] || fail "./cups:raw is not a file"
}

# Every refusal is a printer failure, with the service's words, at once and
# with no job: no such queue, a stopped queue, one that rejects jobs, and a
# destination that does not read (a usage error, before anything runs).
scenario_refusals_are_printer_failures() {
    start_scheduler
    local destination setup undo status number words
    while IFS='|' read -r destination setup undo status number words; do
        $setup
        local started=$SECONDS got=0
        batch -r BALANCE -p "$destination" || got=$?
        [[ $got == "$status" ]] || fail "$destination: status $got, not $status: $(cat "$WORK/err")"
        ((SECONDS - started < 20)) || fail "$destination: took $((SECONDS - started)) s"
        [[ -z $number ]] || err_has "(error $number in"
        err_has "$words"
        $undo
    done << 'EOF'
cups:nope|:|:|4|64|The printer or class does not exist
cups:raw|cupsdisable -r Paper_jam raw|cupsenable raw|4|25|the queue raw is stopped: Paper_jam
cups:raw|cupsreject -r Closed raw|cupsaccept raw|4|25|the queue raw does not accept jobs: Closed
cups:raw?paper=b5|:|:|2||unknown option 'paper=b5'
cups:raw?pdf=yes|:|:|2||unknown option
EOF
    local got=0
    batch -r BALANCE -p 'cups:raw?form=pdf' --pdf out.pdf || got=$?
    [[ $got == 2 ]] || fail "--pdf from a queue: status $got"
    err_has "is a print queue"
    # The full screen does not start on a queue destination that does not read.
    start_quorvel 'cups:raw?paper=b5'
    [[ $(wait_exit) == 2 ]] || fail "the full screen on cups:raw?paper=b5: status $(exit_status)"
    screen_shows "quorvel: QUORVEL_PRINTER: unknown option 'paper=b5'" || fail "no message for cups:raw?paper=b5"
    [[ $(job_count raw) == 0 ]] || fail "a refused run made a job"
    no_job_pending || fail "a refused run left a job: $(lpstat -o)"
}

# A scheduler that is not running is a device timeout; one that does not
# answer is given up at the printer's time limit; both say so, and the next
# run once it is back prints.
scenario_scheduler_stopped_or_silent() {
    start_scheduler
    stop_scheduler
    batch -r BALANCE -p cups:raw && fail "printed with no scheduler"
    err_has "Device timeout (error 24 in"
    err_has "cannot reach the print service at $cups/cups.sock"
    run_scheduler
    kill -STOP "$scheduler_pid"
    local started=$SECONDS
    export QUORVEL_PRINTER_TIMEOUT=2
    batch -r BALANCE -p cups:raw && fail "printed with a silent scheduler"
    unset QUORVEL_PRINTER_TIMEOUT
    ((SECONDS - started < 15)) || fail "the time limit took $((SECONDS - started)) s"
    err_has "did not answer in 2 seconds; Device timeout (error 24 in"
    kill -CONT "$scheduler_pid"
    batch -r BALANCE -p cups:raw || fail "no print once the scheduler is back"
    wait_jobs raw 1
}

# On the full screen with the default queue: two reports and the
# instructions are exactly three jobs; the normal-pitch byte of each menu
# goes with the next printout, never as a job of its own.
scenario_three_printouts_three_jobs() {
    start_scheduler
    start_quorvel cups:
    to_menu m
    to_report_mode BALANCE
    send Y
    wait_for "Print instructions" 30
    to_report_mode INCOME
    send M
    wait_for "Print instructions" 30
    send '!'
    wait_for "Press P to print instructions"
    send P
    wait_for "Enter monitor type:" 30
    send m
    wait_for "Print instructions"
    quit_quorvel
    wait_jobs raw 3
    local titles
    titles=$(for n in 1 2 3; do job_title raw $n; done | paste -sd '|')
    [[ $titles == "BALANCE.REP 11-11|INCOME.REP 11-11|INSTRUCT.DOC" ]] || fail "job titles: $titles"
    for n in 1 2 3; do
        [[ $(head -c 1 "$(job_file raw $n)" | od -An -tx1 | tr -d ' ') == 12 ]] || fail "job $n does not begin with byte 18"
    done
    cmp <(tail -c +2 "$(job_file raw 3)" | tr -d '\r') <(cat INSTRUCT.DOC CATALOG | tr -d '\r') ||
        fail "the instructions job is not INSTRUCT.DOC and CATALOG"
    [[ ! -e LPT1.PRN ]] || fail "LPT1.PRN was written"
}

# On the full screen every refusal is the error screen with the service's
# words under it, and the menu after ENTER; the queue back, the next report
# prints: a stopped queue, the scheduler stopped between two reports, and the
# instructions on a queue that does not exist (the printer-trouble screen).
scenario_failures_on_the_error_screen() {
    start_scheduler
    # A report that a failure cuts short (a total beyond 1000) is no job.
    printf 'PTX,HALF A REPORT\r\nLF\r\nPTL,1001,###\r\n' > CUT.REP
    start_quorvel cups:raw
    to_menu m
    to_report_mode CUT
    send M
    wait_for "Error 9  has occurred in" 30
    send Enter
    wait_for "Print instructions"
    cupsdisable -r "Paper jam" raw
    to_report_mode BALANCE
    send Y
    wait_for "Error 25  has occurred in" 30
    [[ $(row 8) == "cannot print to cups:raw: the queue raw is stopped: Paper jam"* ]] || fail "row 8: '$(row 8)'"
    send Enter
    wait_for "Print instructions"
    cupsenable raw
    to_report_mode BALANCE
    send Y
    wait_for "Print instructions" 30
    wait_jobs raw 1
    [[ $(job_title raw 1) == "BALANCE.REP 11-11" ]] || fail "job 1 title '$(job_title raw 1)'"
    stop_scheduler
    to_report_mode INCOME
    send M
    wait_for "Error 24  has occurred in" 30
    [[ $(row 8) == "cannot print to cups:raw: cannot reach the print service at "* ]] || fail "row 8: '$(row 8)'"
    send Enter
    wait_for "Print instructions"
    run_scheduler
    to_report_mode INCOME
    send M
    wait_for "Print instructions" 30
    wait_jobs raw 2
    [[ $(job_title raw 2) == "INCOME.REP 11-11" ]] || fail "job 2 title '$(job_title raw 2)'"
    quit_quorvel

    start_quorvel cups:nope
    to_menu m
    send '!'
    wait_for "Press P to print instructions"
    send P
    wait_for "Something is preventing printout." 30
    [[ $(row 7) == "cannot print to cups:nope: the queue nope: The printer or class does not exist"* ]] ||
        fail "row 7: '$(row 7)'"
    send Enter
    to_menu m
    quit_quorvel
    [[ $(job_count raw) == 2 ]] || fail "a refused printout made a job"
}

run_scenarios "${@:3}"
