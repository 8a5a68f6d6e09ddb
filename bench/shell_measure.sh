#!/usr/bin/env bash
# Measures the interactive program in a real pseudo-terminal of 80x25:
#   - the time from start to the title screen (its monitor question shown),
#   - the processor time used while the title animates, while the main menu
#     waits for a key, and while the ledger field of the dialog waits.
# Usage: bash bench/shell_measure.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp sample/* "$work"/ 2>/dev/null || true
cd "$work"
QUORVEL="$build/quorvel" QUORVEL_PRINTER="$work/printer.out" python3 - <<'PY'
import fcntl, os, pty, struct, sys, termios, threading, time

quorvel = os.environ["QUORVEL"]

def start():
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(quorvel, [quorvel])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd

class Reader(threading.Thread):
    """Drains the terminal output so the program never blocks on it."""
    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd, self.data, self.lock = fd, bytearray(), threading.Lock()
    def run(self):
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.data += chunk
    def wait_for(self, text, limit=10.0):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            with self.lock:
                if text.encode() in self.data:
                    return time.monotonic()
            time.sleep(0.0005)
        sys.exit("timed out waiting for " + text)
    def clear(self):
        with self.lock:
            self.data.clear()

def cpu_seconds(pid):
    # Time on the processor in nanoseconds, finer than the tick counts of /proc/PID/stat.
    return int(open(f"/proc/{pid}/schedstat").read().split()[0]) / 1e9

def cpu_share(pid, seconds=5.0):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(pid) - c0) / (time.monotonic() - t0)

# Start to title, best of five starts.
starts = []
for _ in range(5):
    t0 = time.monotonic()
    pid, fd = start()
    reader = Reader(fd); reader.start()
    starts.append((reader.wait_for("monitor type") - t0) * 1000)
    os.kill(pid, 9); os.waitpid(pid, 0); os.close(fd)
print(f"start to title screen: best {min(starts):.1f} ms, worst {max(starts):.1f} ms (5 starts)")

pid, fd = start()
reader = Reader(fd); reader.start()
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
