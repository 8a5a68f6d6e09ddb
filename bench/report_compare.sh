#!/usr/bin/env bash
# quorvel run (mode Y, a report that prints the name and balance of each of 1000
# accounts) against ledger-cli's balance report, over the same 1,000,000
# generated transactions, side by side in one run: time with hyperfine, peak
# memory with /usr/bin/time. Also a report of 100,000 commands.
#
#   bench/report_compare.sh [BUILD_DIR] [TRANSACTIONS]
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
count=${2:-1000000}
quorvel="$build/quorvel"
make_ledger="$build/tools/make_ledger"
for tool in "$quorvel" "$make_ledger"; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done
# ledger-cli, hyperfine and GNU time are needed here only: installed when missing.
missing=()
command -v ledger >/dev/null || missing+=(ledger)
command -v hyperfine >/dev/null || missing+=(hyperfine)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]} > 0)); then
  echo "installing: ${missing[*]}" >&2
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >&2
fi

work=$(mktemp -d /tmp/quorvel-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$make_ledger" bench BENCH "$count" 1 --journal bench.journal >/dev/null
printf 'PH,1\r\nLF\r\n' >PROBE.REP
# The generator keeps every balance within what a 10-character field holds.
"$quorvel" run --ledger BENCH --report PROBE --mode Y --printer probe.prn >/dev/null
# One line per account: its name and its year-to-date balance.
for ((n = 1; n <= 1000; n++)); do
  printf 'PH,%d\r\nPA,%d,   ##,###,###.##\r\nLF\r\n' "$n" "$n"
done >NAMES.REP
# 100,000 commands: names, balances, totals, text and spaces, over the same
# 1000 accounts with no transactions, so that the interpreter, its trace and
# the printer are what is timed.
"$make_ledger" bench SMALL 0 1 >/dev/null
for ((i = 0; i < 12500; i++)); do
  a=$((i % 1000 + 1)); t=$((i % 997 + 1))
  printf 'PH,%d\r\nPA,%d,###,###.##\r\nAA,%d,%d\r\nATL,%d,1000\r\nPS,3\r\nPTL,%d,##,###,###.##\r\nPTX,  carried forward\r\nLF\r\n' \
    "$a" "$a" "$a" "$t" "$t" "$t"
done >BIG.REP

echo "ledger: $(stat -c %s BENCH.TRN) bytes of transactions ($count), journal $(stat -c %s bench.journal) bytes"
echo

hyperfine --warmup 1 --runs 5 --export-markdown times.md \
  -n "quorvel run (mode Y, 1000 accounts)" \
  "$quorvel run --ledger BENCH --report NAMES --mode Y --printer names.prn >/dev/null" \
  -n "ledger -f journal balance" \
  "ledger -f bench.journal balance >/dev/null"
hyperfine --warmup 1 --runs 10 --export-markdown big.md \
  -n "quorvel run, 100,000 commands" \
  "$quorvel run --ledger SMALL --report BIG --mode Y --printer big.prn >/dev/null"

peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }
echo
echo "Peak resident memory:"
echo "  quorvel run (mode Y, 1000 accounts):  $(peak "$quorvel" run --ledger BENCH --report NAMES --mode Y --printer names.prn) KB"
echo "  quorvel run, 100,000 commands:        $(peak "$quorvel" run --ledger SMALL --report BIG --mode Y --printer big.prn) KB"
echo "  ledger -f journal balance:            $(peak ledger -f bench.journal balance) KB"
echo
cat times.md big.md
