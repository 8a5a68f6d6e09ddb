#!/usr/bin/env bash
# Measures import and export on generated journals of 200 accounts:
#  - import's run time and peak resident memory at 1,000,000 and 10,000,000
#    transactions, with the transactions spread over two years (the month
#    holds a 24th of them) and all in the month (every one a record, kept on
#    disk by day until the chart is made); the target: under 64 MB, flat;
#  - export's run time and peak memory for the books of 1,000,000 and
#    10,000,000 records so made (the target: 10,000,000 in under 10 s), side
#    by side with ledger-cli's print of the same journal, which reads and
#    writes what export only writes.
# Usage: bench/books.sh [BUILD_DIR] [COUNTS...]   (default build; 1000000 10000000)
set -euo pipefail
source "$(dirname "$0")/build_dir.sh"
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000)
cmake --build "$build" -j 8 --target quorvel >/dev/null
quorvel=$build/quorvel

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-books-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

measure() {  # prints "seconds peak_kB" for the command
    /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1
}

printf "%-34s %12s %10s %14s\n" "" "transactions" "seconds" "peak RSS (kB)"
for count in "${counts[@]}"; do
    for inmonth in 0 1; do
        awk -v n="$count" -v inmonth="$inmonth" -f "$source_dir/bench/books_journal.awk" >books.journal
        rm -f 03-24.ACC 03-24.TRN ACCOUNTS.csv
        read -r seconds rss < <(measure "$quorvel" import books.journal --month 2024-03)
        what=$([ "$inmonth" = 1 ] && echo "import, all in the month" || echo "import, over two years")
        printf "%-34s %12d %10s %14s\n" "$what" "$count" "$seconds" "$rss"
    done
    # The books of the last import: every transaction a record.
    read -r seconds rss < <(measure "$quorvel" export --ledger 03-24 -o export.journal)
    printf "%-34s %12d %10s %14s\n" "export (records: $(( $(stat -c %s 03-24.TRN) / 53 )))" "$count" "$seconds" "$rss"
    if command -v ledger >/dev/null && [ "$count" -le 1000000 ]; then
        read -r seconds rss < <(measure ledger -f export.journal print)
        printf "%-34s %12d %10s %14s\n" "ledger -f export.journal print" "$count" "$seconds" "$rss"
    fi
    rm -f books.journal export.journal
done
