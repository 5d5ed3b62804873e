"""Scripted behaviours of the fake core, chosen by the file fake-core.json in the data directory.

Keys (all optional):
  handshake         "normal", "crlf", "missing_port", "bad_port", "ready_first", "never_ready",
                    "exit_before_ready", or "port=N" to announce N instead of the port it listens on
  exit_code         status of the exits below (default 1)
  exit_at_once      exit with status 0 right after the handshake
  crash_after       seconds after the handshake at which the core exits with exit_code
  ignore_shutdown   answer POST /shutdown but keep running
  shutdown_reply_after  seconds the core waits before it answers POST /shutdown
  grandchild        "group": leave a process in the core's group holding stdout open;
                    "setsid": leave one in a session of its own holding stdout open
  stderr_flood      bytes of numbered lines written to stderr before the handshake
  stderr_last_line  a line written to stderr just before the core ends on its own
  sequence          a list of such objects: launch n uses entry n (the last one repeats)
  no_delay          answer without waiting for the client's delayed acknowledgements (long request runs)
  demo              play the demo's changing replies (package demo/) instead of only the canned ones
  large             with demo: the pages' data at the sizes of the memory and idle measurements (demo/large.py)
  holdings          with large: the number of holdings (default 5,000)
  live              with large: every overview request moves every price a small random step, as the market
                    does while it is open
  today             "YYYY-MM-DD": the day the demo's dated records are set around (default: the day they were
                    written for when a scenario plays the demo, the real date under scripts/run)
  clock             with demo: seconds since 1970 at which the demo's clock starts (it runs on in real time);
                    its market opens and closes by that clock, and its today is that clock's date in India
"""
import json
import os
import subprocess
import sys
import threading
import time

from . import server

SCENARIO_FILE = "fake-core.json"
LAUNCH_COUNTER = "fake-core-launches"
START_LOG = "fake-core-starts.jsonl"
GRANDCHILD_LOG = "fake-core-grandchildren.txt"

# The grandchild writes to the inherited stdout until the pipe is gone (or 30 s pass).
GRANDCHILD_CODE = """
import sys, time
end = time.monotonic() + 30
while time.monotonic() < end:
    try:
        sys.stdout.write("grandchild\\n")
        sys.stdout.flush()
    except (BrokenPipeError, OSError):
        break
    time.sleep(0.1)
"""


def open_descriptors():
    fds = []
    for fd in range(0, 256):
        try:
            os.fstat(fd)
        except OSError:
            continue
        fds.append(fd)
    return fds


def next_launch_number(data_dir):
    path = os.path.join(data_dir, LAUNCH_COUNTER)
    try:
        with open(path, encoding="utf-8") as f:
            number = int(f.read().strip() or 0)
    except (OSError, ValueError):
        number = 0
    with open(path, "w", encoding="utf-8") as f:
        f.write(str(number + 1))
    return number


def load(data_dir):
    try:
        with open(os.path.join(data_dir, SCENARIO_FILE), encoding="utf-8") as f:
            config = json.load(f)
    except (OSError, ValueError):
        config = {}
    number = next_launch_number(data_dir)
    sequence = config.get("sequence")
    if isinstance(sequence, list) and sequence:
        config = sequence[min(number, len(sequence) - 1)]
    return Scenario(config)


def record_start(data_dir, launch_id, fds):
    record = {
        "pid": os.getpid(),
        "pgid": os.getpgid(0),
        "sid": os.getsid(0),
        "argv": sys.argv,
        "cwd": os.getcwd(),
        "env": dict(os.environ),
        "fds": fds,
        "launch_id": launch_id,
    }
    with open(os.path.join(data_dir, START_LOG), "a", encoding="utf-8") as f:
        f.write(json.dumps(record, sort_keys=True) + "\n")


class Scenario:
    def __init__(self, config):
        self.handshake = config.get("handshake", "normal")
        self.exit_code = int(config.get("exit_code", 1))
        self.exit_at_once = bool(config.get("exit_at_once", False))
        self.crash_after = config.get("crash_after")
        self.ignore_shutdown = bool(config.get("ignore_shutdown", False))
        self.shutdown_reply_after = float(config.get("shutdown_reply_after", 0))
        self.grandchild = config.get("grandchild")
        self.stderr_flood = int(config.get("stderr_flood", 0))
        self.stderr_last_line = config.get("stderr_last_line")
        self.no_delay = bool(config.get("no_delay", False))
        self.demo = bool(config.get("demo", False))
        self.today = config.get("today")
        self.large = bool(config.get("large", False))
        self.holdings = int(config["holdings"]) if config.get("holdings") else None
        self.live = bool(config.get("live", False))
        self.clock = float(config["clock"]) if config.get("clock") is not None else None

    def before_handshake(self, data_dir):
        if self.stderr_flood:
            written = 0
            number = 0
            while written < self.stderr_flood:
                line = "flood line %06d\n" % number
                sys.stderr.write(line)
                written += len(line)
                number += 1
            sys.stderr.flush()
        if self.grandchild in ("group", "setsid"):
            child = subprocess.Popen([sys.executable, "-c", GRANDCHILD_CODE],
                                     start_new_session=(self.grandchild == "setsid"))
            with open(os.path.join(data_dir, GRANDCHILD_LOG), "a", encoding="utf-8") as f:
                f.write("%d\n" % child.pid)

    def end(self, code):
        if self.stderr_last_line is not None:
            sys.stderr.write(self.stderr_last_line + "\n")
            sys.stderr.flush()
        sys.stdout.flush()
        os._exit(code)

    def print_handshake(self, core):
        """Prints this scenario's handshake; false when the core is to end instead of serving."""
        token, port, ready = core.handshake_lines()
        style = self.handshake
        if style == "crlf":
            server.write_lines([token, port, ready], ending="\r\n")
        elif style == "missing_port":
            server.write_lines([token, ready])
        elif style == "bad_port":
            server.write_lines([token, "QUORVANTA_PORT=80a1", ready])
        elif style.startswith("port="):
            server.write_lines([token, "QUORVANTA_PORT=" + style[len("port="):], ready])
        elif style == "ready_first":
            server.write_lines([ready, token, port])
        elif style == "never_ready":
            server.write_lines([token, port])
            while True:
                server.write_lines(["still starting"])
                time.sleep(0.05)
        elif style == "exit_before_ready":
            server.write_lines(["starting up", token])
            self.end(self.exit_code)
        else:
            server.write_lines(["fake core " + core.launch_id, token, "between", port, ready])
        return True

    def after_ready(self):
        if self.exit_at_once:
            self.end(0)
        if self.crash_after is not None:
            timer = threading.Timer(float(self.crash_after), self.end, args=(self.exit_code,))
            timer.daemon = True
            timer.start()
