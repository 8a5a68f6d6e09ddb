#!/usr/bin/env bash
# Measures the balance computation on generated ledgers of 1000 accounts:
#  - run time (best of five) and peak resident memory of a year-to-date run at
#    10,000, 1,000,000 and 10,000,000 transactions (the target: 1,000,000 in at
#    most 0.25 s, peak memory under 20 MB and the same at every size);
#  - the instruction count under callgrind for 100,000 transactions, which
#    stays put on a noisy machine;
#  - for scale, ledger-cli's balance report over the same 1,000,000
#    transactions, when ledger is installed.
# Usage: bench/balances.sh [BUILD_DIR]   (default build; built here if needed)
set -euo pipefail
source "$(dirname "$0")/build_dir.sh"
cmake --build "$build" -j "$(nproc)" --target make_ledger balances_run >/dev/null
make_ledger=$build/tools/make_ledger
balances_run=$build/tools/balances_run

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-balances-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "transactions   best of 5 (s)   transactions/s   peak RSS (kB)"
for count in 10000 1000000 10000000; do
    "$make_ledger" bench "L$count" "$count" 1
    best=""
    for _ in 1 2 3 4 5; do
        seconds=$("$balances_run" "L$count" Y | sed -E 's/.* in ([0-9.]+) s .*/\1/')
        if [ -z "$best" ] || awk "BEGIN { exit !($seconds < $best) }"; then best=$seconds; fi
    done
    rss=$(/usr/bin/time -v "$balances_run" "L$count" Y 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
    rate=$(awk "BEGIN { printf \"%.0f\", $count / $best }")
    printf "%12d   %13s   %14s   %13s\n" "$count" "$best" "$rate" "$rss"
    rm -f "L$count.TRN" "L$count.ACC" LEDGTEMP.DAT
done

"$make_ledger" bench L100000 100000 1
valgrind --tool=callgrind --callgrind-out-file=callgrind.out "$balances_run" L100000 Y >/dev/null 2>callgrind.log
instructions=$(awk '/Collected :/ { print $NF }' callgrind.log)
echo "callgrind, 100000 transactions, mode Y: $instructions instructions ($((instructions / 100000)) per transaction)"

if command -v ledger >/dev/null; then
    "$make_ledger" bench J1M 1000000 1 --journal J1M.ledger
    start=$(date +%s.%N)
    ledger -f J1M.ledger balance >/dev/null
    end=$(date +%s.%N)
    echo "ledger-cli balance, same 1000000 transactions: $(awk "BEGIN { printf \"%.2f\", $end - $start }") s"
fi
