#!/usr/bin/env bash
# The interactive program under tmux for a long session: REPORTS reports in a
# row with RECOVERIES error recoveries among them (run-time failures that end
# on the general error screen, and wrong ledger names that the dialog's trap
# answers). Its resident memory (VmRSS) must stay flat, and the printer stream
# must hold exactly REPORTS printouts, each the batch mode's printout of the
# same report. At the end it quits, and the program must exit with status 0.
#   bench/soak.sh [BUILD_DIR] [REPORTS] [RECOVERIES]     (defaults: build 200 50)
# Prints the memory samples and the time taken; exits non-zero on a failure.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
reports=${2:-200}
recoveries=${3:-50}
quorvel=$build/quorvel
[[ -x $quorvel ]] || { echo "FAIL: $quorvel is not built" >&2; exit 1; }
tmux_socket=soak
# shellcheck source=../tests/tmux/tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
cp "$source_dir/sample/11-11.ACC" "$source_dir/sample/11-11.TRN" "$books/"
# Names, balances and totals; no date or time, so every printout is the same.
printf '%s\r\n' "PTX,SOAK REPORT" LF PH,1 "PA,1,###,###.##" LF PH,2 "PA,2,###,###.##" LF \
    AA,1,10 AA,2,10 "PTL,10,TOTAL ###,###.##" LF CON "PS,5" "PTX,condensed" NOR LF > "$books/SOAK.REP"
# A failure at run time (total 1001) before anything is printed.
printf 'AA,1,10\r\nAA,1,1001\r\n' > "$books/FAIL.REP"
(cd "$books" && sha256sum 11-11.ACC 11-11.TRN > "$work/ledger.sum")
printer=$work/LPT1.PRN

launch "$books" "export QUORVEL_PRINTER='$printer'" "$quorvel"
wait_for "Enter monitor type"
tm send-keys -t probe c
wait_for "Print report"
pid=$(program_pid)

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }

one_report() {
    to_report_mode SOAK
    tm send-keys -t probe m
    wait_for "Print report"
}

one_recovery() {
    if (($1 % 2)); then
        to_report_mode FAIL
        tm send-keys -t probe y
        wait_for "Press ENTER to continue."
        screen_row 2 | grep -q "^Error 9  has occurred in" || fail "recovery $1: error screen row 2: '$(screen_row 2)'"
        tm send-keys -t probe Enter
    else
        tm send-keys -t probe p
        wait_for "Enter ledger file name"
        tm send-keys -t probe 9 9 9 9
        wait_for "Incorrect file name.  Try again."
        tm send-keys -t probe F1
    fi
    wait_for "Print report"
}

start=$SECONDS
samples=()
baseline=
done_recoveries=0
every=$((recoveries > 0 ? (reports + recoveries - 1) / recoveries : reports + 1))
for ((i = 1; i <= reports; i++)); do
    one_report
    if ((i % every == 0 && done_recoveries < recoveries)); then
        done_recoveries=$((done_recoveries + 1))
        one_recovery "$done_recoveries"
    fi
    if ((i == 10 || i == reports || i % 50 == 0)); then
        samples+=("$i:$(rss_kb)")
        ((i == 10)) && baseline=$(rss_kb)
    fi
done
while ((done_recoveries < recoveries)); do
    done_recoveries=$((done_recoveries + 1))
    one_recovery "$done_recoveries"
done
final=$(rss_kb)
seconds=$((SECONDS - start))
baseline=${baseline:-${final}}

(cd "$books" && sha256sum -c --quiet "$work/ledger.sum") || fail "a ledger file changed"
(cd "$books" && "$quorvel" run --ledger 11-11 --report SOAK --printer "$work/batch.PRN" > /dev/null) || fail "batch run"
# The menu adds its normal-pitch byte at every entry; the rest of the stream
# is the printouts, one after another.
expected=$work/expected
for ((i = 0; i < reports; i++)); do tr -d '\022' < "$work/batch.PRN"; done > "$expected"
cmp -s <(tr -d '\022' < "$printer") "$expected" ||
    fail "the printer stream is not $reports printouts of the batch mode's ($(wc -c < "$printer") bytes, $(wc -c < "$expected") expected without byte 18)"

echo "soak: $reports reports and $recoveries recoveries in ${seconds}s"
echo "soak: VmRSS kB at report: ${samples[*]}; after the last recovery: $final"
echo "soak: printer stream $(wc -c < "$printer") bytes = $reports x $(wc -c < "$work/batch.PRN") printout bytes + menu bytes"
# Flat: no more than 256 kB above the level after the first ten reports. Under
# AddressSanitizer the figure is the sanitizer's (its quarantine keeps freed
# memory for a while), so there the leak check at the exit below stands in.
if grep -qa __asan_init "$quorvel"; then
    echo "soak: memory not held to flat under AddressSanitizer; its leak check runs at the exit"
else
    ((final <= baseline + 256)) || fail "memory grew from ${baseline} kB to ${final} kB"
fi
tm send-keys -t probe q
wait_for "Press ENTER to conclude program"
tm send-keys -t probe Enter
check_restored "quitting after the soak"
[[ $(exit_status) == 0 ]] || fail "exit status $(exit_status) after quitting"
