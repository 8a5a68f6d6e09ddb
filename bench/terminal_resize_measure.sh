#!/usr/bin/env bash
# How long a resize takes to show while a report prints: the pane grows from
# 80x25 to 100x31 and the time until the trace stands in its middle is
# measured, with a printer that keeps the run waiting most of the time (a
# reader that takes a line every 20 ms) and with one that takes nothing at
# all. Prints a Markdown table of the median and the worst of RUNS tries.
# Usage: bench/terminal_resize_measure.sh [QUORVEL] [RUNS]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
quorvel=${1:-$source_dir/build/quorvel}
runs=${2:-5}
[[ -x $quorvel ]] || { echo "build first: $quorvel is missing" >&2; exit 1; }
quorvel=$(cd "$(dirname "$quorvel")" && pwd)/$(basename "$quorvel")
tmux_socket=quorvel-resize-measure-$$
# shellcheck source=../tests/tmux/tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

books=$work/books
mkdir -p "$books"
cp "$source_dir/sample/11-11.ACC" "$source_dir/sample/11-11.TRN" "$books/"
line=$(printf 'PTX,%056d' 0)
for ((i = 0; i < 20000; i++)); do printf '%s\r\nLF\r\n' "$line"; done > "$books/SLOW.REP"

# The trace's rows start in the pane's column 11 once the screen is centred in 100 columns.
centred() { screen_text | grep -q "^ \{10\}PTX 0000"; }

# one_try slow|stalled: milliseconds from the resize to the centred screen (or "never" after 3 s).
one_try() {
    rm -f "$work/printer"
    mkfifo "$work/printer"
    if [[ $1 == slow ]]; then
        (while IFS= read -r _; do sleep 0.02; done <> "$work/printer") &
    else
        sleep 1000 <> "$work/printer" &
    fi
    reader=$!
    launch "$books" "export QUORVEL_PRINTER=$work/printer" "$quorvel"
    wait_for "Enter monitor type"
    tm send-keys -t probe m
    wait_for "Print report"
    to_report_mode SLOW
    tm send-keys -t probe m
    wait_for "PTX 0000" 20
    sleep 1
    local start end=$(($(now_us) + 3000000)) result=never
    start=$(now_us)
    tm resize-window -t probe -x 100 -y 31
    while (($(now_us) < end)); do
        if centred; then
            result=$((($(now_us) - start) / 1000))
            break
        fi
        sleep 0.005
    done
    kill "$reader" 2> /dev/null || true
    wait "$reader" 2> /dev/null || true
    tm kill-server 2> /dev/null || true
    echo "$result"
}

echo "| Printer | Resize to redraw, median | worst | tries |"
echo "|---|---:|---:|---:|"
for kind in slow stalled; do
    results=()
    for ((r = 0; r < runs; r++)); do results+=("$(one_try "$kind")"); done
    sorted=$(printf '%s\n' "${results[@]}" | sort -n)
    median=$(sed -n "$(((runs + 1) / 2))p" <<< "$sorted")
    worst=$(tail -1 <<< "$sorted")
    [[ $median == never ]] || median="$median ms"
    if [[ " ${results[*]} " == *" never "* ]]; then worst="never (3 s)"; else worst="$worst ms"; fi
    echo "| $kind | $median | $worst | $runs |"
done
