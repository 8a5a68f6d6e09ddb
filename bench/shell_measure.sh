#!/usr/bin/env bash
# Measures the interactive program in a real pseudo-terminal of 80x25:
#   - the time from start to the title screen (its monitor question shown),
#   - the processor time used while the title animates, while the main menu
#     waits for a key, and while the ledger field of the dialog waits.
# Usage: bash bench/shell_measure.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
export PYTHONPATH=$PWD/bench
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp sample/* "$work"/ 2>/dev/null || true
cd "$work"
QUORVEL="$build/quorvel" QUORVEL_PRINTER="$work/printer.out" python3 - <<'PY'
import os, time
from pty_program import cpu_seconds, start

quorvel = os.environ["QUORVEL"]

def cpu_share(pid, seconds=5.0):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)

# Start to title, best of five starts.
starts = []
for _ in range(5):
    t0 = time.monotonic()
    pid, fd, reader = start([quorvel])
    starts.append((reader.wait_for("monitor type") - t0) * 1000)
    os.kill(pid, 9); os.waitpid(pid, 0); os.close(fd)
print(f"start to title screen: best {min(starts):.1f} ms, worst {max(starts):.1f} ms (5 starts)")

pid, fd, reader = start([quorvel])
reader.wait_for("monitor type")
print(f"title animation:       {cpu_share(pid):.3f} % of a core")
os.write(fd, b"m")
reader.wait_for("Print instructions")
time.sleep(0.5)
print(f"main menu waiting:     {cpu_share(pid):.3f} % of a core")
reader.clear()
os.write(fd, b"P")
reader.wait_for("MM-YY")
time.sleep(0.5)
print(f"ledger field waiting:  {cpu_share(pid):.3f} % of a core")
os.kill(pid, 9); os.waitpid(pid, 0)
PY
