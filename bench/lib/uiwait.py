#!/usr/bin/python3
"""What a user waits for, measured from outside the application on an X display.

Three roles, each its own process so none slows another's clock:
  ping WINDOW OUT     sends _NET_WM_PING to the window every PERIOD ms, one at a time (with --pid, only every
                      IDLE_PING_MS while that process's main thread waits in its event loop), and writes
                      "<sent> <answered>" (monotonic seconds) for each answer that reached the root window
  sample PID OUT      reads the main thread's CPU time (ns) every 10 ms: "<monotonic seconds> <ns>"
  drive ...           finds the window, starts the two above, plays the steps with real input (xdotool) and
                      prints a table; see --help

Block: the longest a ping waited for its answer while a step ran (the main thread answers the window manager's
ping between events, so a long wait is a frozen window). Work: the main thread's CPU time from the input until the
step settled (no main-thread work for --quiet ms). Busy run: the longest stretch of back-to-back busy samples.
Live prices: the blocks over a minute with the pings on; then, over a minute without them, the main thread's work a
poll and its bursts (work parted by 100 ms of quiet); a burst that holds a sample interval the sampler itself came
late to (the machine held back) is counted apart.
With UIWAIT_DUMP=FILE the live-prices step also writes its main-thread samples there (JSON), to lay beside a profile.
"""
import argparse
import bisect
import json
import os
import select
import signal
import statistics
import subprocess
import sys
import threading
import time

SAMPLE_S = 0.010
# A 10 ms sample is busy with at least this much main-thread CPU, or when the thread was running or waiting for a
# CPU at both its ends (on a loaded machine a busy thread waits). Answering a ping costs the main thread about
# 0.1 ms, so the pings alone do not make a sample busy, and work counts busy samples only.
BUSY_NS = 2_000_000
# The sampler wakes every 10 ms; an interval this long means the machine held it (and everything else) back.
STALL_S = 0.025
# While the main thread waits in its event loop it answers a ping at once, and the ping only wakes it: this machine
# now and then charges such a wake-up some 3 ms of CPU the application did not spend (a profile finds those samples in
# poll() as interrupts are enabled again, and the ping's answer then takes 3-20 ms instead of under one), in runs. On
# an idle page a minute of pings every 10 ms cost the main thread 1.2 s of CPU and 44 busy samples of about 3 ms each
# (without pings: 43 ms, none busy): steps went on for 10-30 s without settling and counted that as their work. So the
# pinger looks at the thread every POLL_CHECK_MS and pings every PERIOD ms while it is out of its event loop's poll()
# (at work, or waiting in anything else, where every block is), but only every IDLE_PING_MS while it waits there.
IDLE_PING_MS = 250
POLL_CHECK_MS = 5


# ---------------------------------------------------------------- helpers run as their own processes

def main_stack(pid):
    """The address range of the main thread's stack, or None."""
    try:
        with open("/proc/%d/maps" % pid) as f:
            for line in f:
                if line.rstrip().endswith("[stack]"):
                    low, high = line.split()[0].split("-")
                    return int(low, 16), int(high, 16)
    except (OSError, ValueError):
        pass
    return None


def waits_for_events(pid, stack):
    """Whether the main thread waits in its event loop: in poll() over the loop's own array of descriptors, which
    lives on the heap (a wait for one socket or child process polls an array on the stack, and blocks); None when that
    cannot be read."""
    try:
        with open("/proc/%d/task/%d/syscall" % (pid, pid)) as f:
            words = f.read().split()
        return words[0] == "7" and not stack[0] <= int(words[1], 16) < stack[1]  # poll on x86-64
    except (OSError, IndexError, ValueError):
        return None


def ping(window_id, out, period_ms, pid=None):
    from Xlib import X, display
    from Xlib.protocol import event

    d = display.Display()
    root = d.screen().root
    # Qt answers on the root window with the structure-notify mask.
    root.change_attributes(event_mask=X.StructureNotifyMask)
    protocols = d.intern_atom("WM_PROTOCOLS")
    net_ping = d.intern_atom("_NET_WM_PING")
    win = d.create_resource_object("window", window_id)
    period = period_ms / 1000.0
    stamp = 1
    stack = main_stack(pid) if pid is not None else None
    if stack is None or os.uname().machine != "x86_64" or waits_for_events(pid, stack) is None:
        pid = None  # every PERIOD ms, as when no process is named
    # SIGUSR1 pauses the pings after the one out, SIGUSR2 resumes them (answering costs the main thread CPU, which a
    # measurement of the application at rest must not see).
    paused = [False]
    signal.signal(signal.SIGUSR1, lambda *_: paused.__setitem__(0, True))
    signal.signal(signal.SIGUSR2, lambda *_: paused.__setitem__(0, False))
    with open(out, "w", buffering=1) as f:
        while True:
            while paused[0]:
                time.sleep(0.01)
            stamp += 1
            message = event.ClientMessage(window=win, client_type=protocols,
                                          data=(32, [net_ping, stamp, window_id, 0, 0]))
            sent = time.monotonic()
            win.send_event(message, event_mask=0)
            d.flush()
            answered = None
            while answered is None:
                if not d.pending_events():
                    ready, _, _ = select.select([d.fileno()], [], [], 5.0)
                    if not ready and time.monotonic() - sent > 60:
                        return  # the window is gone
                while d.pending_events():
                    e = d.next_event()
                    if (e.type == X.ClientMessage and e.client_type == protocols
                            and e.data[1][0] == net_ping and e.data[1][1] == stamp):
                        answered = time.monotonic()
            f.write("%.6f %.6f\n" % (sent, answered))
            rest = sent + period - time.monotonic()
            if rest > 0:
                time.sleep(rest)
            while (pid is not None and not paused[0] and time.monotonic() < sent + IDLE_PING_MS / 1000.0
                   and waits_for_events(pid, stack)):
                time.sleep(POLL_CHECK_MS / 1000.0)


def cpu_ns(pid):
    try:
        with open("/proc/%d/task/%d/schedstat" % (pid, pid)) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def runnable(pid):
    """Whether the main thread is running or waiting for a CPU (so a loaded machine still shows it busy)."""
    try:
        with open("/proc/%d/task/%d/stat" % (pid, pid)) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "R"
    except (OSError, IndexError):
        return False


def task_ns(pid, descendants=True):
    """CPU time of every thread of a process and, unless told, of its descendants (the core and its helpers), in
    ns."""
    total = 0
    children = []
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    total += int(f.read().split()[0])
                with open("/proc/%d/task/%s/children" % (pid, tid)) as f:
                    children += [int(c) for c in f.read().split()]
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        return 0
    return total + (sum(task_ns(c) for c in children) if descendants else 0)


def thread_ns(pid):
    """{thread id: CPU time in ns} of every thread of a process alive now."""
    times = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return times
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                times[tid] = int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return times


class ProcessClock:
    """The CPU time a process spends from now on, to the ns. The process's own figure (/proc/PID/stat) keeps the
    time of threads that have ended but counts in 10-ms ticks, which over a 30-s rest is a step of 0.033 % on a
    0.5 % goal; the threads' own figures are exact but leave with their thread. So the threads are read every time
    the clock is (`tick` at least every half second): a thread that ended since loses at most the work of its last
    half second, and a pool's thread ends only after idling far longer than that."""

    def __init__(self, pid):
        self.pid = pid
        self.last = thread_ns(pid)
        self.spent = 0

    def tick(self):
        now = thread_ns(self.pid)
        # A thread first seen now was started after the last reading: all of its time is new.
        self.spent += sum(ns - self.last.get(tid, 0) for tid, ns in now.items())
        self.last.update(now)
        return self.spent


def sample(pid, out):
    """Writes "<time> <main thread ns> <main thread runnable> <ns of the other threads and the core>" every 10 ms."""
    with open(out, "w", buffering=1) as f:
        next_at = time.monotonic()
        while True:
            ns = cpu_ns(pid)
            if ns is None:
                return
            others = task_ns(pid) - ns
            f.write("%.6f %d %d %d\n" % (time.monotonic(), ns, runnable(pid), others))
            next_at += SAMPLE_S
            rest = next_at - time.monotonic()
            if rest > 0:
                time.sleep(rest)
            else:
                next_at = time.monotonic()


# ---------------------------------------------------------------- the driver

class Log:
    """A helper's output, read on as it grows: rows of numbers, in time order."""

    def __init__(self, path, kinds):
        self.path, self.kinds, self.rows, self.offset, self.partial = path, kinds, [], 0, ""

    def refresh(self):
        try:
            with open(self.path) as f:
                f.seek(self.offset)
                text = f.read()
                self.offset = f.tell()
        except OSError:
            return self.rows
        lines = (self.partial + text).split("\n")
        self.partial = lines.pop()  # a line still being written
        for line in lines:
            parts = line.split()
            if len(parts) == len(self.kinds):
                self.rows.append(tuple(kind(part) for kind, part in zip(self.kinds, parts)))
        return self.rows

    def between(self, start, end=float("inf")):
        """The rows from start to end, with the one before start."""
        rows = self.refresh()
        first = max(0, bisect.bisect_left(rows, (start,)) - 1)
        last = bisect.bisect_right(rows, (end, float("inf")))
        return rows[first:last]


def busy_intervals(samples):
    """(start, end, main-thread CPU ns, main thread busy, others busy) of each interval between two samples. The
    main thread is busy when it used a good part of it or was running or waiting for a CPU at both its ends; the
    others (the application's other threads, decoding replies, and the core making them) when they used a good
    part of it."""
    return [(t0, t1, n1 - n0, n1 - n0 >= BUSY_NS or (r0 and r1), o1 - o0 >= BUSY_NS)
            for (t0, n0, r0, o0), (t1, n1, r1, o1) in zip(samples, samples[1:])]


def process_start(pid):
    """When the process started, on the monotonic clock (both count from boot here)."""
    with open("/proc/%d/stat" % pid) as f:
        ticks = int(f.read().rsplit(")", 1)[1].split()[19])
    with open("/proc/uptime") as f:
        uptime = float(f.read().split()[0])
    return time.monotonic() - (uptime - ticks / os.sysconf("SC_CLK_TCK"))


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024 / 1e6
    return 0.0


class Driver:
    def __init__(self, args):
        self.args = args
        self.pid = args.pid
        self.rows = []
        self.window = None
        self.helpers = []
        self.pings_resumed = 0.0  # when the pings were last resumed after a rest

    # -- setup

    def find_window(self, timeout=120):
        from Xlib import X, display
        d = display.Display()
        root = d.screen().root
        client_list = d.intern_atom("_NET_CLIENT_LIST")
        wm_pid = d.intern_atom("_NET_WM_PID")
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.alive():
                break
            prop = root.get_full_property(client_list, X.AnyPropertyType)
            best = None
            for wid in (prop.value if prop else []):
                w = d.create_resource_object("window", wid)
                try:
                    p = w.get_full_property(wm_pid, X.AnyPropertyType)
                    if not p or p.value[0] != self.pid:
                        continue
                    g = w.get_geometry()
                    if w.get_attributes().map_state != X.IsViewable:
                        continue
                except Exception:
                    continue
                area = g.width * g.height
                if best is None or area > best[0]:
                    best = (area, wid)
            if best:
                return best[1]
            time.sleep(0.2)
        raise SystemExit("uiwait: no window of process %d appeared" % self.pid)

    def start_helpers(self):
        me = os.path.abspath(__file__)
        self.ping_file = os.path.join(self.args.work, "pings")
        self.cpu_file = os.path.join(self.args.work, "cpu")
        self.pings = Log(self.ping_file, (float, float))
        self.cpu = Log(self.cpu_file, (float, int, lambda word: word == "1", int))
        self.helpers.append(subprocess.Popen([sys.executable, me, "ping", str(self.window), self.ping_file,
                                              "--period", str(self.args.period), "--pid", str(self.pid)]))
        self.helpers.append(subprocess.Popen([sys.executable, me, "sample", str(self.pid), self.cpu_file]))

    def stop_helpers(self):
        for h in self.helpers:
            h.terminate()
        for h in self.helpers:
            try:
                h.wait(5)
            except subprocess.TimeoutExpired:
                h.kill()

    def alive(self):
        try:
            os.kill(self.pid, 0)
            return True
        except OSError:
            return False

    # -- input

    def xdo(self, *words):
        subprocess.run(["xdotool", *words], check=True)

    def key(self, combo):
        self.xdo("key", "--clearmodifiers", combo)

    def activate(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(self.window)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "windowfocus", "--sync", str(self.window)], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def point_at(self, fx, fy):
        """Moves the pointer into the window: a coordinate up to 1 is a fraction of its size, a larger one pixels
        from its left or top edge, a negative one pixels from its right or bottom edge."""
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(self.window)],
                                  capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        def place(value, size):
            if value < 0:
                return int(size + value)
            return int(size * value) if value <= 1 else int(value)

        x = place(fx, int(values["WIDTH"]))
        y = place(fy, int(values["HEIGHT"]))
        self.xdo("mousemove", "--window", str(self.window), str(x), str(y))

    def click(self, button=1, repeat=1, delay_ms=0):
        """Clicks (or turns the wheel, buttons 4/5) where the pointer is."""
        words = ["click"]
        if repeat > 1:
            words += ["--repeat", str(repeat), "--delay", str(delay_ms)]
        self.xdo(*words, str(button))

    # -- measurement

    def settle(self, since, quiet_s=None, timeout_s=None):
        """Waits until neither the main thread nor the others (a reply being made or decoded) have worked for the
        quiet period; returns the end of the last busy sample after `since` (or `since` when none was busy), and
        whether it settled before the time-out."""
        quiet_s = (self.args.quiet if quiet_s is None else quiet_s) / 1000.0
        timeout_s = self.args.timeout if timeout_s is None else timeout_s
        end = since + timeout_s
        while True:
            time.sleep(0.05)
            samples = self.cpu.between(since)
            last_busy = since
            for _, t1, _, busy, others in busy_intervals(samples):
                if (busy or others) and t1 > since:
                    last_busy = t1
            now = time.monotonic()
            if now - last_busy >= quiet_s and samples and samples[-1][0] - last_busy >= quiet_s:
                return last_busy, True
            if now > end or not self.alive():
                return last_busy, False

    def window_figures(self, start, end):
        work = 0
        run = longest = 0.0
        for t0, t1, delta, busy, _ in busy_intervals(self.cpu.between(start, end + SAMPLE_S)):
            if t1 <= start or t0 >= end:
                continue
            if busy:
                work += delta
                run += t1 - t0
                longest = max(longest, run)
            else:
                run = 0.0
        # Every ping sent before the end whose answer came after the start (one is out at a time, so those sent
        # up to a minute before the start are enough).
        waits = [a - s for s, a in self.pings.between(start - 60, end) if a >= start]
        block = max(waits, default=0.0)
        return work / 1e6, longest * 1000, block * 1000

    def wait_answers(self, until):
        """Waits until a ping sent after `until` has been answered (so the ping log covers the step)."""
        deadline = time.monotonic() + self.args.timeout
        while time.monotonic() < deadline:
            rows = self.pings.refresh()
            if rows and rows[-1][0] >= until:
                return
            time.sleep(0.02)

    def measure(self, name, start, goal_block, goal_work, note=""):
        """Waits until the work set off at `start` has settled and records the step's row."""
        done, settled = self.settle(start)
        self.wait_answers(done)
        work, busy, block = self.window_figures(start, done)
        row = {"step": name, "block": block, "work": work, "busy": busy, "complete": (done - start) * 1000,
               "settled": settled, "goal_block": goal_block, "goal_work": goal_work, "note": note}
        self.rows.append(row)
        self.progress(row)
        return row

    def step(self, name, act, goal_block=None, goal_work=None, note="", prepare=None):
        if prepare:
            prepare()
        self.settle(time.monotonic(), quiet_s=300, timeout_s=5)
        start = time.monotonic()
        act()
        row = self.measure(name, start, goal_block, goal_work, note)
        if self.args.shots:
            shot(os.path.join(self.args.shots, "%02d %s.png" % (len(self.rows), name)))
        return row

    def rest(self, name, seconds, rss_goal):
        self.pause_pings()
        try:
            self.measure_rest(name, seconds, rss_goal)
        finally:
            self.resume_pings()

    def pause_pings(self):
        # Two signals pending at once are handled in the order of their numbers, not of their sending: a pause
        # right after a resume (one rest after another) would leave the pings running. The resume is given time to
        # land first.
        time.sleep(max(0.0, self.pings_resumed + 0.1 - time.monotonic()))
        self.helpers[0].send_signal(signal.SIGUSR1)

    def resume_pings(self):
        self.helpers[0].send_signal(signal.SIGUSR2)
        self.pings_resumed = time.monotonic()

    def measure_rest(self, name, seconds, rss_goal):
        # The last ping's answer, then whatever the page still finishes (a fade, a late reply).
        time.sleep(0.5)
        self.settle(time.monotonic(), quiet_s=1500, timeout_s=15)
        clock = ProcessClock(self.pid)
        spent = 0
        started = time.monotonic()
        peak = rss_mb(self.pid)
        end = started + seconds
        while time.monotonic() < end:
            time.sleep(min(0.5, max(0.0, end - time.monotonic())))
            peak = max(peak, rss_mb(self.pid))
            spent = clock.tick()
        cpu = 100.0 * spent / 1e9 / (time.monotonic() - started)
        row = {"step": "rest " + name, "cpu": cpu, "rss": peak, "rss_goal": rss_goal}
        self.rows.append(row)
        self.progress(row)

    def overview_requests(self):
        try:
            with open(os.path.join(self.args.data, "fake-core-requests.jsonl")) as f:
                return sum(1 for line in f if '"/portfolio/overview"' in line)
        except (OSError, TypeError):
            return 0

    def watch_first_overview(self):
        """Notes, on a thread of its own from the launch on, when the core's request log first holds an overview
        request (to 10 ms)."""
        self.first_overview = None

        def watch():
            while self.alive():
                if self.overview_requests():
                    self.first_overview = time.monotonic()
                    return
                time.sleep(0.01)

        threading.Thread(target=watch, daemon=True).start()

    def overview_arrival(self, name, held_s, goal_block, goal_work):
        """The launch onto the portfolio with its first overview coming after the page shows: the core holds that
        reply back for held_s (the run's scenario says so). Measured from the end of that wait (the core then
        makes the reply) until the page has settled with the holdings. The launch step before this one has
        settled by then, so the page was on screen without its overview; when it had not, the row says so."""
        deadline = time.monotonic() + self.args.timeout
        while self.first_overview is None and time.monotonic() < deadline and self.alive():
            time.sleep(0.02)
        if self.first_overview is None:
            raise SystemExit("uiwait: the core was never asked for the overview")
        start = self.first_overview + held_s
        note = ""
        if time.monotonic() >= start:
            note = "the overview came before the launch had settled"
        else:
            time.sleep(start - time.monotonic())
        self.measure(name, start, goal_block, goal_work, note)

    def open_polling(self, combo):
        """Opens the portfolio and waits until it has been built and polls again: the third overview request has
        gone out (the first loads it, the loop asks again a second after each answer), then a second more."""
        polls = self.overview_requests()
        self.key(combo)
        deadline = time.monotonic() + 180
        while self.overview_requests() < polls + 3 and time.monotonic() < deadline and self.alive():
            time.sleep(0.1)
        time.sleep(1)

    def live(self, seconds, goal_update, name="live prices"):
        """Stays on the page while prices move, twice: first with the pings, for the blocks; then without them,
        splitting the main thread's work into bursts (one per update). The wake-ups the pings cost are at times
        charged 3 ms each (see IDLE_PING_MS), and an update wakes the main thread out of its wait: with pings every
        10 ms throughout, a minute's work a poll doubled and runs of such wake-ups made bursts of 18-33 ms where
        the same minute without pings read 6-8 ms at most."""
        start = time.monotonic()
        time.sleep(seconds)
        end = time.monotonic()
        self.wait_answers(end)
        waits = [(a - s) * 1000 for s, a in self.pings.between(start, end) if s >= start]
        self.pause_pings()
        try:
            time.sleep(0.5)
            start = time.monotonic()
            polls = self.overview_requests()
            time.sleep(seconds)
            end = time.monotonic()
            polls = self.overview_requests() - polls
        finally:
            self.resume_pings()
        # A burst is (ms of work, whether the machine stalled inside it): when the sampler itself comes late, the
        # whole machine was held back, and the main thread's clock charged it the stall as work it did not do (a
        # profile of such a burst holds a fraction of its samples). Those bursts are shown apart.
        bursts, current, stalled, idle = [], 0, False, 0.0
        for t0, t1, delta, busy, _ in busy_intervals(self.cpu.between(start, end)):
            if busy:
                current += delta
                stalled = stalled or t1 - t0 >= STALL_S
                idle = 0.0
            else:
                idle += t1 - t0
                if current and idle >= 0.1:
                    bursts.append((current / 1e6, stalled))
                    current, stalled = 0, False
        if current:
            bursts.append((current / 1e6, stalled))
        bursts = [b for b in bursts if b[0] >= 1.0]  # a timer's wake-up is no update
        clean = [ms for ms, stall in bursts if not stall]
        stalls = [ms for ms, stall in bursts if stall]
        if os.environ.get("UIWAIT_DUMP"):
            with open(os.environ["UIWAIT_DUMP"], "w") as f:
                json.dump({"samples": self.cpu.between(start, end)}, f)
        total = sum(delta for _, _, delta, busy, _ in busy_intervals(self.cpu.between(start, end)) if busy) / 1e6
        row = {"step": name, "seconds": seconds, "updates": len(bursts), "polls": polls,
               "per_poll": total / polls if polls else 0.0,
               "median": statistics.median(clean) if clean else 0.0, "max": max(clean, default=0.0),
               "stalls": len(stalls), "stall_max": max(stalls, default=0.0),
               "blocks100": sum(1 for w in waits if w >= 100), "block": max(waits, default=0.0),
               "goal_update": goal_update}
        self.rows.append(row)
        self.progress(row)

    def progress(self, row):
        print("uiwait: " + " ".join("%s=%s" % (k, ("%.1f" % v) if isinstance(v, float) else v)
                                    for k, v in row.items() if v is not None and v != ""),
              file=sys.stderr, flush=True)


def run_plan(driver, plan):
    """Plays the plan's lines: each is a command and its words (see bench_ui_wait.sh)."""
    def number(text):
        return float(text) if text else None

    for line in plan:
        words = line.split("|")
        command = words[0]
        if command == "key":  # key|name|combo|goal block|goal work
            _, name, combo, gb, gw = words
            driver.step(name, lambda: driver.key(combo), number(gb), number(gw))
        elif command == "click":  # click|name|fx|fy|button|repeat|goal block|goal work
            _, name, fx, fy, button, repeat, gb, gw = words
            driver.step(name, lambda: driver.click(int(button), int(repeat), 15), number(gb), number(gw),
                        prepare=lambda: driver.point_at(float(fx), float(fy)))
        elif command == "rest":  # rest|name|seconds|rss goal
            _, name, seconds, goal = words
            driver.rest(name, float(seconds), float(goal))
        elif command == "live":  # live|seconds|goal per update[|name]
            seconds, goal = words[1], words[2]
            driver.live(float(seconds), number(goal), *words[3:4])
        elif command == "portfolio":  # portfolio|keys: opens the portfolio and waits for its polls to go on
            driver.open_polling(words[1])
        elif command == "overview":  # overview|name|seconds the first overview is held back|goal block|goal work
            _, name, held, gb, gw = words
            driver.overview_arrival(name, float(held), number(gb), number(gw))
        else:
            raise SystemExit("uiwait: unknown plan line " + line)


def drive(args):
    driver = Driver(args)
    started = process_start(args.pid)
    driver.watch_first_overview()
    driver.window = driver.find_window()
    appeared = time.monotonic()
    driver.start_helpers()
    try:
        driver.activate()
        # Start-up: from the launch until the first page has settled; the figures count from the window's
        # appearance (the helpers start then).
        done, settled = driver.settle(appeared, quiet_s=1000, timeout_s=args.timeout * 2)
        driver.wait_answers(done)
        work, busy, block = driver.window_figures(appeared, done)
        row = {"step": "launch to %s open (figures from the window's appearance)" % args.start_page, "block": block, "work": work, "busy": busy,
               "complete": (done - started) * 1000, "settled": settled, "goal_block": None, "goal_work": None,
               "note": ""}
        driver.rows.append(row)
        driver.progress(row)
        with open(args.plan) as f:
            run_plan(driver, [line.strip() for line in f if line.strip() and not line.startswith("#")])
    finally:
        driver.stop_helpers()
    with open(args.results, "a") as f:
        for row in driver.rows:
            row["run"] = args.label
            f.write(repr(row) + "\n")


def shot(out):
    """Writes the whole display to a PNG file (to see where a step's clicks land)."""
    import struct
    import zlib
    from Xlib import X, display
    d = display.Display()
    screen = d.screen()
    w, h = screen.width_in_pixels, screen.height_in_pixels
    data = screen.root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    lines = bytearray()
    for y in range(h):
        row = data[y * w * 4:(y + 1) * w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
        lines += b"\0" + rgb

    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload
                + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))

    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(lines), 6)) + chunk(b"IEND", b""))


def table(results):
    """Prints the runs' rows as one Markdown table with each goal and whether it was met."""
    import ast
    rows = []
    with open(results) as f:
        rows = [ast.literal_eval(line) for line in f if line.strip()]
    print("| holdings | step | block ms | main-thread work ms | longest busy run ms | settled after ms | goal | met |")
    print("|---|---|---:|---:|---:|---:|---|---|")

    def met(ok):
        return "yes" if ok else "**NO**"

    for r in rows:
        run = r["run"]
        if "cpu" in r:
            # Memory is a goal at 5,000 holdings.
            memory = run == "5000"
            goal = "CPU <= 0.5 %" + (", RSS <= %g MB" % r["rss_goal"] if memory else "")
            ok = r["cpu"] <= 0.5 and (r["rss"] <= r["rss_goal"] or not memory)
            print("| %s | %s | CPU %.2f %% | RSS %.0f MB | | | %s | %s |"
                  % (run, r["step"], r["cpu"], r["rss"], goal, met(ok)))
        elif "updates" in r:
            # Without a goal for the work of an update (the chart's own live tail), the blocks alone are held.
            goals, ok = [], True
            if r["goal_update"] is not None:
                goals.append("<= %g ms an update" % r["goal_update"])
                ok = r["per_poll"] <= r["goal_update"] and r["max"] <= r["goal_update"]
            if run.startswith("5000"):
                goals.append("no block >= 100 ms")
                ok = ok and r["blocks100"] == 0
            goal = ", ".join(goals) or "(measured)"
            stalls = ""
            if r.get("stalls"):
                stalls = "; %d with a stall of the machine inside, max %.1f" % (r["stalls"], r["stall_max"])
            print("| %s | %s (%g s, %d overview polls, %d bursts of work) | max %.0f, %d >= 100 | %.1f a poll; "
                  "bursts median %.1f, max %.1f%s | | | %s | %s |"
                  % (run, r["step"], r["seconds"], r["polls"], r["updates"], r["block"], r["blocks100"],
                     r["per_poll"], r["median"], r["max"], stalls, goal, met(ok)))
        else:
            goals, ok = [], True
            if r["goal_block"] is not None:
                goals.append("block <= %g" % r["goal_block"])
                ok = ok and r["block"] <= r["goal_block"]
            if r["goal_work"] is not None:
                goals.append("work <= %g" % r["goal_work"])
                ok = ok and r["work"] <= r["goal_work"]
            settled = "%.0f" % r["complete"] + ("" if r["settled"] else " (never quiet)")
            step = r["step"] + (" (%s)" % r["note"] if r.get("note") else "")
            print("| %s | %s | %.0f | %.0f | %.0f | %s | %s | %s |" % (
                run, step, r["block"], r["work"], r["busy"], settled, ", ".join(goals) or "(measured)",
                met(ok) if goals else ""))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="role", required=True)
    p = sub.add_parser("ping")
    p.add_argument("window", type=int)
    p.add_argument("out")
    p.add_argument("--period", type=float, default=5)
    p.add_argument("--pid", type=int, help="the application, to ping it less while its main thread waits for events")
    s = sub.add_parser("sample")
    s.add_argument("pid", type=int)
    s.add_argument("out")
    d = sub.add_parser("drive")
    d.add_argument("--pid", type=int, required=True)
    d.add_argument("--plan", required=True)
    d.add_argument("--work", required=True)
    d.add_argument("--results", required=True)
    d.add_argument("--label", default="")
    d.add_argument("--start-page", default="the first page")
    d.add_argument("--shots", help="a folder for a picture of the display after each step")
    d.add_argument("--data", help="the fake core's data folder (its request log counts the overview polls)")
    d.add_argument("--period", type=float, default=10, help="ms between pings")
    d.add_argument("--quiet", type=float, default=700, help="ms without main-thread work that ends a step")
    d.add_argument("--timeout", type=float, default=30, help="s a step may take")
    sub.add_parser("shot").add_argument("out")
    t = sub.add_parser("table")
    t.add_argument("results")
    args = parser.parse_args()
    if args.role == "ping":
        ping(args.window, args.out, args.period, args.pid)
    elif args.role == "sample":
        sample(args.pid, args.out)
    elif args.role == "shot":
        shot(args.out)
    elif args.role == "table":
        table(args.results)
    else:
        drive(args)


if __name__ == "__main__":
    main()
