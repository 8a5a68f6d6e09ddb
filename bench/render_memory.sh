#!/usr/bin/env bash
# Peak memory and wall time of quorvel render for generated printouts of 100,
# 1,000, 5,000 and 10,000 pages, as PDF and as text: the peak must not grow with the
# page count. Usage: bench/render_memory.sh [BUILD_DIR]   (default build/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
printf '%-6s %-5s %10s %10s %12s\n' pages form seconds peak_KB output_bytes
for pages in 100 1000 5000 10000; do
  "$build/bench/render_bench" --write-printout "$pages" "$work/p$pages.prn"
  for form in pdf text; do
    if [[ $form == pdf ]]; then args=(-o "$work/out.pdf"); out="$work/out.pdf"; else args=(--text -o "$work/out.txt"); out="$work/out.txt"; fi
    /usr/bin/time -v "$build/quorvel" render "$work/p$pages.prn" "${args[@]}" 2>"$work/time.txt"
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); print t[n] + (n > 1 ? t[n-1] * 60 : 0)}' "$work/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    printf '%-6s %-5s %10s %10s %12s\n' "$pages" "$form" "$seconds" "$peak" "$(stat -c %s "$out")"
  done
done
