#!/usr/bin/env bash
# What a print queue costs: the sample books' BALANCE in mode Y as a whole
# process, printed to a file, to a raw queue and to a PDF queue of a CUPS
# scheduler of its own (the tests' harness, tests/tmux/cups_lib.sh: run as
# root, nothing printed on paper), with hyperfine; and the shared libraries
# of quorvel, which does not load libcups, and of quorvel-print, which does.
# Usage: bench/print_queue.sh [BUILD_DIR] [RUNS]   (default build/, 40 runs)
set -euo pipefail
source "$(dirname "$0")/build_dir.sh"
root=$source_dir
runs="${2:-40}"
command -v hyperfine > /dev/null || { echo "needs hyperfine (Debian package hyperfine)" >&2; exit 2; }
cmake --build "$build" -j 4 --target quorvel quorvel-print > /dev/null
source "$root/tests/tmux/shell_common.sh" "$build" "$root"
source "$root/tests/tmux/cups_lib.sh"
start_scheduler
cd "$WORK"
report="$QUORVEL run --ledger 11-11 --report BALANCE --mode Y --printer"
hyperfine -N -w 5 -r "$runs" "$report $WORK/out.prn" "$report cups:raw" "$report cups:pages" 2> /dev/null |
    grep -E "^Benchmark|Time \(mean"
wait_jobs raw $((runs + 5))
wait_jobs pages $((runs + 5))
echo "jobs kept: raw $(job_count raw), pages $(job_count pages)"
printf 'quorvel        %2d shared libraries, libcups among them: %s\n' "$(ldd "$QUORVEL" | wc -l)" \
    "$(ldd "$QUORVEL" | grep -q libcups && echo yes || echo no)"
printf 'quorvel-print  %2d shared libraries, libcups among them: %s\n' "$(ldd "$BUILD_DIR/quorvel-print" | wc -l)" \
    "$(ldd "$BUILD_DIR/quorvel-print" | grep -q libcups && echo yes || echo no)"
