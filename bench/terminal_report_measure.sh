#!/usr/bin/env bash
# The full-screen program against the batch mode on the same books: 1000
# accounts and 1,000,000 transactions from make_ledger, a report that prints
# the name and the balance of every account (3000 commands), mode Y. The batch
# run is timed from its start to its exit; the full-screen run, in an 80x25
# pseudo-terminal whose output is drained, from the Y typed in the dialog to
# the main menu drawn again. Best and median of several runs each, taken in
# turns so that a busy machine weighs on both alike. Then, when valgrind is
# there, the instructions each spends inside the report run (callgrind,
# collecting only under engine::run_report) over 200,000 transactions: a count
# that a busy machine does not blur.
# Usage: bash bench/terminal_report_measure.sh [BUILD_DIR] [RUNS]   (default build, 7)
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONPATH=$PWD/bench
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
for tool in "$build/quorvel" "$build/tools/make_ledger"; do
    [[ -x $tool ]] || { echo "build first: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/tools/make_ledger" bench 12-34 1000000 1 > /dev/null
for ((n = 1; n <= 1000; n++)); do
    printf 'PH,%d\r\nPA,%d,   ##,###,###.##\r\nLF\r\n' "$n" "$n"
done > NAMES.REP

QUORVEL="$build/quorvel" RUNS="$runs" python3 - <<'PY'
import os, statistics, subprocess, sys, time
from pty_program import cpu_seconds, start as start_program

quorvel = os.environ["QUORVEL"]
runs = int(os.environ["RUNS"])

def batch_run():
    t0 = time.monotonic()
    child = subprocess.Popen([quorvel, "run", "--ledger", "12-34", "--report", "NAMES", "--mode", "Y",
                              "--printer", "batch.prn"], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - t0
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"the batch run failed with {child.returncode}")
    return wall, usage.ru_utime + usage.ru_stime

def start():
    pid, fd, reader = start_program([quorvel], {"QUORVEL_PRINTER": "screen.prn"})
    reader.wait_for("monitor type")
    os.write(fd, b"c")
    reader.wait_for("Print report")
    return pid, fd, reader

def screen_run(pid, fd, reader):
    os.write(fd, b"p")
    reader.wait_for("MM-YY")
    os.write(fd, b"1234")
    reader.wait_for("Enter report name")
    os.write(fd, b"NAMES\r")
    mark = reader.size()
    reader.wait_for("(M/Y)?", mark)
    time.sleep(0.2)
    mark = reader.size()
    c0, t0 = cpu_seconds(pid), time.monotonic()
    os.write(fd, b"y")
    # The menu's title is written only when the menu is drawn again.
    t1 = reader.wait_for("QUORVEL REPORT SYSTEM", mark)
    time.sleep(0.1)  # the menu then waits for a key: no more processor time
    return t1 - t0, cpu_seconds(pid) - c0, reader.size() - mark

batch_run()  # warm the page cache
pid, fd, reader = start()
screen_run(pid, fd, reader)
batch, batch_cpu, screen, screen_cpu, sent = [], [], [], [], []
for _ in range(runs):
    wall, cpu = batch_run()
    batch.append(wall)
    batch_cpu.append(cpu)
    wall, cpu, b = screen_run(pid, fd, reader)
    screen.append(wall)
    screen_cpu.append(cpu)
    sent.append(b)
os.kill(pid, 9)
os.waitpid(pid, 0)

def ms(x):
    return f"{x * 1000:.0f} ms"

def over(a, b):
    return f"{(a / b - 1) * 100:+.1f} %"

print(f"| Run ({runs} of each, in turns) | Time, best | Time, median | Processor, best | Processor, median |")
print("|---|---:|---:|---:|---:|")
print(f"| `quorvel run --ledger 12-34 --report NAMES --mode Y` | {ms(min(batch))} | {ms(statistics.median(batch))}"
      f" | {ms(min(batch_cpu))} | {ms(statistics.median(batch_cpu))} |")
print(f"| full-screen program, Y typed to the menu drawn again | {ms(min(screen))} | {ms(statistics.median(screen))}"
      f" | {ms(min(screen_cpu))} | {ms(statistics.median(screen_cpu))} |")
print(f"| full-screen over batch | {over(min(screen), min(batch))} | {over(statistics.median(screen), statistics.median(batch))}"
      f" | {over(min(screen_cpu), min(batch_cpu))} | {over(statistics.median(screen_cpu), statistics.median(batch_cpu))} |")
print(f"\nBytes sent to the terminal per full-screen run: {statistics.median(sent):.0f} (median)")
PY

command -v valgrind > /dev/null || { echo "valgrind is missing: no instruction counts"; exit 0; }
"$build/tools/make_ledger" bench 56-78 200000 1 > /dev/null
count() { grep -o 'Collected : [0-9]*' "$1" | grep -o '[0-9]*$'; }
callgrind=(valgrind --tool=callgrind "--toggle-collect=engine::run_report*" --callgrind-out-file=/dev/null)
"${callgrind[@]}" --log-file=batch.log "$build/quorvel" run --ledger 56-78 --report NAMES --mode Y --printer /dev/null > /dev/null
python3 - "${callgrind[@]}" --log-file=screen.log "$build/quorvel" <<'PY'
import os, sys
from pty_program import start
pid, fd, reader = start(sys.argv[1:], {"QUORVEL_PRINTER": "/dev/null"})
def wait_for(text, since=0):
    reader.wait_for(text, since, limit=300, poll=0.01)
for key, text in ((b"c", "Print report"), (b"p", "MM-YY"), (b"5678", "Enter report name"), (b"NAMES\r", "(M/Y)?")):
    mark = reader.size()
    os.write(fd, key)
    wait_for(text, mark)
mark = reader.size()
os.write(fd, b"y")
wait_for("QUORVEL REPORT SYSTEM", mark)
os.write(fd, b"q")
wait_for("conclude")
os.write(fd, b"\r")
os.waitpid(pid, 0)
PY
batch=$(count batch.log) screen=$(count screen.log)
echo
echo "| Instructions inside the report run, 200,000 transactions (callgrind) | Count |"
echo "|---|---:|"
echo "| \`quorvel run\` (the trace to stdout) | $batch |"
echo "| full-screen program (the trace on the screen, frames included) | $screen |"
awk -v a="$screen" -v b="$batch" 'BEGIN { printf "| full-screen over batch | %+.2f %% |\n", (a / b - 1) * 100 }'
