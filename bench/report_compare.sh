#!/usr/bin/env bash
# quorvel run (mode Y, a report that prints the name and balance of each of 1000
# accounts) against ledger-cli's balance report and against the floor
# (build/bench/floor: maps the books, parses the fields by hand, sums whole
# cents), over the same 1,000,000 generated transactions, side by side in one
# run. Runs alternate (floor, quorvel, [the previous quorvel], ledger, then
# again), and the best and the medians are reported, so that the load of a shared machine
# falls on all alike; peak memory with /usr/bin/time. Then instructions per
# transaction under callgrind, the run at 10,000 to 10,000,000 transactions,
# and a report of 100,000 commands.
#
#   bench/report_compare.sh [BUILD_DIR] [TRANSACTIONS]
#   OLD_QUORVEL=/path/to/quorvel  adds an earlier build to the comparison
#   ROUNDS=11 LEDGER_ROUNDS=3     how many alternated runs
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
count=${2:-1000000}
rounds=${ROUNDS:-11}
ledger_rounds=${LEDGER_ROUNDS:-3}
quorvel="$build/quorvel"
make_ledger="$build/tools/make_ledger"
floor="$build/bench/floor"
old=${OLD_QUORVEL:-}
for tool in "$quorvel" "$make_ledger" "$floor" "$build/bench/floor_portable"; do
  [[ -x $tool ]] || { echo "missing $tool: build the project first" >&2; exit 1; }
done
# ledger-cli, hyperfine, valgrind and GNU time are needed here only: installed when missing.
missing=()
command -v ledger >/dev/null || missing+=(ledger)
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v valgrind >/dev/null || missing+=(valgrind)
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
# One line per account: its name and its year-to-date balance.
for ((n = 1; n <= 1000; n++)); do
  printf 'PH,%d\r\nPA,%d,   ##,###,###.##\r\nLF\r\n' "$n" "$n"
done >NAMES.REP
# The report must run to its end: a balance that no 10-character field holds
# would stop it.
"$quorvel" run --ledger BENCH --report NAMES --mode Y --printer names.prn >/dev/null

echo "ledger: $(stat -c %s BENCH.TRN) bytes of transactions ($count), journal $(stat -c %s bench.journal) bytes"
echo

# Wall time of one run in microseconds (bash's own clock: no process started
# around the run).
wall_ms() {
  local start end
  start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>&1
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'; }
best() { sort -n | awk 'NR == 1 { printf "%.1f", $1 / 1000 }'; }
peak() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

names=(floor quorvel)
declare -A cmd
cmd[floor]="$floor BENCH"
cmd[quorvel]="$quorvel run --ledger BENCH --report NAMES --mode Y --printer names.prn"
if [[ -n $old ]]; then
  names+=(previous)
  cmd[previous]="$old run --ledger BENCH --report NAMES --mode Y --printer old.prn"
fi
names+=(ledger)
cmd[ledger]="ledger -f bench.journal balance"
for name in "${names[@]}"; do : >"times.$name"; done
for ((round = 1; round <= rounds; round++)); do
  for name in "${names[@]}"; do
    if [[ $name == ledger ]] && ((round > ledger_rounds)); then continue; fi
    # shellcheck disable=SC2086
    wall_ms ${cmd[$name]} >>"times.$name"
  done
done
if [[ -n $old ]]; then cmp names.prn old.prn >/dev/null && echo "the previous build printed the same bytes"; fi

printf '%-10s %12s %12s %14s\n' "command" "best (ms)" "median (ms)" "peak (KB)"
declare -A med top
for name in "${names[@]}"; do
  med[$name]=$(median <"times.$name")
  top[$name]=$(best <"times.$name")
  # shellcheck disable=SC2086
  printf '%-10s %12s %12s %14s\n' "$name" "${top[$name]}" "${med[$name]}" "$(peak ${cmd[$name]})"
done
awk -v q="${med[quorvel]}" -v f="${med[floor]}" -v l="${med[ledger]}" 'BEGIN {
  printf "medians: quorvel / floor: %.2f    ledger / quorvel: %.0f\n", q / f, l / q }'
awk -v q="${top[quorvel]}" -v f="${top[floor]}" -v l="${top[ledger]}" 'BEGIN {
  printf "best:    quorvel / floor: %.2f    ledger / quorvel: %.0f\n", q / f, l / q }'
if [[ -n $old ]]; then
  awk -v q="${med[quorvel]}" -v o="${med[previous]}" 'BEGIN { printf "previous / quorvel: %.2f\n", o / q }'
fi
echo

# Instructions per transaction, whole process (start-up and the 3000-command
# report included), on the same books and at 100,000 transactions.
"$make_ledger" bench C100K 100000 1 >/dev/null
instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected :/ { print $NF }'; }
for books in "BENCH $count" "C100K 100000"; do
  read -r name_of_books size <<<"$books"
  for name in floor quorvel previous; do
    case $name in
      floor) set -- "$build/bench/floor_portable" "$name_of_books" ;;  # callgrind knows no -march=native
      quorvel) set -- "$quorvel" run --ledger "$name_of_books" --report NAMES --mode Y --printer c.prn ;;
      previous) [[ -n $old ]] || continue; set -- "$old" run --ledger "$name_of_books" --report NAMES --mode Y --printer c.prn ;;
    esac
    n=$(instructions "$@")
    echo "callgrind, $size transactions, $name: $n instructions ($((n / size)) per transaction)"
  done
done
echo

# From 10,000 to 10,000,000 transactions: best and median of 7 runs taken in
# turns with the floor's, peak memory.
printf '%12s %10s %12s %10s %18s\n' "transactions" "best (ms)" "median (ms)" "peak (KB)" "floor best/median"
for size in 10000 1000000 10000000; do
  "$make_ledger" bench "S$size" "$size" 1 >/dev/null
  : >times.size
  : >times.floor_size
  for ((round = 1; round <= 7; round++)); do
    wall_ms "$quorvel" run --ledger "S$size" --report NAMES --mode Y --printer s.prn >>times.size
    wall_ms "$floor" "S$size" >>times.floor_size
  done
  printf '%12s %10s %12s %10s %18s\n' "$size" "$(best <times.size)" "$(median <times.size)" \
    "$(peak "$quorvel" run --ledger "S$size" --report NAMES --mode Y --printer s.prn)" \
    "$(best <times.floor_size)/$(median <times.floor_size)"
  rm -f "S$size.ACC" "S$size.TRN"
done
echo

# 100,000 commands: names, balances, totals, text and spaces, over the same
# 1000 accounts with no transactions, so that the interpreter, its trace and
# the printer are what is timed.
"$make_ledger" bench SMALL 0 1 >/dev/null
for ((i = 0; i < 12500; i++)); do
  a=$((i % 1000 + 1)); t=$((i % 997 + 1))
  printf 'PH,%d\r\nPA,%d,###,###.##\r\nAA,%d,%d\r\nATL,%d,1000\r\nPS,3\r\nPTL,%d,##,###,###.##\r\nPTX,  carried forward\r\nLF\r\n' \
    "$a" "$a" "$a" "$t" "$t" "$t"
done >BIG.REP
hyperfine --warmup 1 --runs 10 --export-markdown big.md \
  -n "quorvel run, 100,000 commands" \
  "$quorvel run --ledger SMALL --report BIG --mode Y --printer big.prn >/dev/null"
echo "peak memory, 100,000 commands: $(peak "$quorvel" run --ledger SMALL --report BIG --mode Y --printer big.prn) KB"
cat big.md
