#!/usr/bin/env bash
# The small books' start-up: the sample books' BALANCE report in mode Y, run
# as a whole process (quorvel run, in a copy of sample/), against the start of
# a C++ program that links ncurses (bench/ncurses_floor.cpp). The two are timed
# side by side with hyperfine in alternating rounds; the figure of each is the
# median of its rounds' medians. Target: quorvel at most 2.0 times the floor.
# Also lists the shared libraries each program loads.
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS]   (default build/, 10 rounds)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-10}"
command -v hyperfine >/dev/null || { echo "needs hyperfine (Debian package hyperfine)" >&2; exit 2; }
cmake --build "$build" -j 4 --target quorvel ncurses_floor >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root"/sample/* "$work"/
chmod u+w "$work"/*
cd "$work"

report="$build/quorvel run --ledger 11-11 --report BALANCE --mode Y --printer $work/out.prn"
floor="$build/bench/ncurses_floor"
for round in $(seq "$rounds"); do
  if (( round % 2 )); then order=("$floor" "$report"); else order=("$report" "$floor"); fi
  hyperfine -N -w 10 -r 100 --export-csv "$work/round$round.csv" "${order[@]}" >/dev/null 2>&1
done
# The median (ms) of each command's medians over the rounds.
median_of() {
  awk -F, -v name="$1" 'FNR > 1 && $1 == name {print $4 * 1000}' "$work"/round*.csv | sort -g |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
floor_ms="$(median_of "$floor")"
report_ms="$(median_of "$report")"
printf 'ncurses floor        %6.2f ms   %2d shared libraries\n' "$floor_ms" "$(ldd "$floor" | wc -l)"
printf 'quorvel run BALANCE  %6.2f ms   %2d shared libraries\n' "$report_ms" "$(ldd "$build/quorvel" | wc -l)"
awk -v a="$report_ms" -v b="$floor_ms" 'BEGIN {printf "ratio                %6.2f (target: at most 2.0)\n", a / b}'
