"""The interactive program in an 80x25 pseudo-terminal, for the measurements:
started under TERM=xterm-256color, its output drained by a thread so that it
never waits on the terminal, and waits on the text it has written."""
import codecs, fcntl, os, pty, re, struct, sys, termios, threading, time


class Screen:
    """The 80x25 screen the output draws, as far as the waits need it: the
    program sends only the cells that change, so a text is looked for on the
    screen, not in the bytes. Knows cursor addressing and moves, erasing,
    carriage return, line feed and backspace; other sequences change no cell."""

    SEQUENCE = re.compile(r"\x1b\[([0-9;?>=]*)([ -/]*)([@-~])|\x1b[()*+][0-9A-Za-z]|\x1b[^\[]")

    def __init__(self, rows=25, columns=80):
        self.rows, self.columns = rows, columns
        self.cells = [[" "] * columns for _ in range(rows)]
        self.row = self.column = 0
        self.pending = ""
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")

    def feed(self, data):
        text = self.pending + self.decoder.decode(bytes(data))
        self.pending = ""
        at = 0
        while at < len(text):
            escape = text.find("\x1b", at)
            self._text(text[at:] if escape < 0 else text[at:escape])
            if escape < 0:
                return
            match = self.SEQUENCE.match(text, escape)
            if match is None:
                self.pending = text[escape:]  # cut off at the end of the chunk
                return
            if match.group(3) is not None:
                self._control(match.group(1), match.group(3))
            at = match.end()

    def _text(self, text):
        for c in text:
            if c == "\r":
                self.column = 0
            elif c == "\n":
                self.row = min(self.row + 1, self.rows - 1)
            elif c == "\b":
                self.column = max(self.column - 1, 0)
            elif c >= " ":
                if self.column >= self.columns:
                    self.column, self.row = 0, min(self.row + 1, self.rows - 1)
                self.cells[self.row][self.column] = c
                self.column += 1

    def _control(self, parameters, final):
        numbers = [int(n) if n.isdigit() else 0 for n in parameters.lstrip("?>=").split(";")] if parameters else []
        first = numbers[0] if numbers else 0
        step = max(first, 1)
        if final in "Hf":
            self.row = min(max((numbers[0] if numbers else 1) or 1, 1), self.rows) - 1
            self.column = min(max((numbers[1] if len(numbers) > 1 else 1) or 1, 1), self.columns) - 1
        elif final == "A":
            self.row = max(self.row - step, 0)
        elif final == "B":
            self.row = min(self.row + step, self.rows - 1)
        elif final == "C":
            self.column = min(self.column + step, self.columns - 1)
        elif final == "D":
            self.column = max(self.column - step, 0)
        elif final == "G":
            self.column = min(step, self.columns) - 1
        elif final == "d":
            self.row = min(step, self.rows) - 1
        elif final == "J" and not parameters.startswith("?"):
            if first == 2 or first == 3:
                self.cells = [[" "] * self.columns for _ in range(self.rows)]
            elif first == 0:
                self.cells[self.row][self.column:] = [" "] * (self.columns - self.column)
                for r in range(self.row + 1, self.rows):
                    self.cells[r] = [" "] * self.columns
        elif final == "K" and not parameters.startswith("?"):
            if first == 0:
                self.cells[self.row][self.column:] = [" "] * (self.columns - self.column)
            elif first == 2:
                self.cells[self.row] = [" "] * self.columns
        elif final == "X":
            end = min(self.column + step, self.columns)
            self.cells[self.row][self.column:end] = [" "] * (end - self.column)

    def text(self):
        return "\n".join("".join(row) for row in self.cells)


class Reader(threading.Thread):
    """Drains the terminal output so the program never blocks on it."""

    def __init__(self, fd):
        super().__init__(daemon=True)
        self.fd, self.data, self.lock = fd, bytearray(), threading.Lock()
        self.screen, self.fed = Screen(), 0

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
            self.fed = 0

    def wait_for(self, text, since=0, limit=60.0, poll=0.0005):
        """The time at which text stood on the screen, once the output had gone
        past byte `since`; ends the measurement after `limit` seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            with self.lock:
                if len(self.data) > self.fed:
                    self.screen.feed(self.data[self.fed:])
                    self.fed = len(self.data)
                if len(self.data) > since and text in self.screen.text():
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
