"""The interactive program in an 80x25 pseudo-terminal, for the measurements:
started under TERM=xterm-256color, its output drained by a thread so that it
never waits on the terminal, and waits on the text it has written."""
import fcntl, os, pty, struct, sys, termios, threading, time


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

    def size(self):
        with self.lock:
            return len(self.data)

    def clear(self):
        with self.lock:
            self.data.clear()

    def wait_for(self, text, since=0, limit=60.0, poll=0.0005):
        """The time at which text stood in the output after byte `since`; ends the measurement after `limit` seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            with self.lock:
                if text.encode() in self.data[since:]:
                    return time.monotonic()
            time.sleep(poll)
        sys.exit("timed out waiting for " + text)


def start(argv, environment=None):
    """Starts argv in the pseudo-terminal; returns its pid, the terminal's descriptor and its Reader."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ.update(environment or {})
        os.execvp(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    reader = Reader(fd)
    reader.start()
    return pid, fd, reader


def cpu_seconds(pid):
    """Every thread's time on the processor (the frame clock's too), finer than the tick counts of /proc/PID/stat."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
    return total / 1e9
