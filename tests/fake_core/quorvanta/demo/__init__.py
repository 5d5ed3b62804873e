"""Demo behaviour of the fake core: believable replies that change over time, on top of the canned fixtures.

Active when the runtime root (the working directory) holds DEMO_FLAG, which scripts/run makes, or when the
scenario file says "demo": true, so a test can play the same scenarios. Each module of this package adds its
page's routes with @route(method, path); a handler gets (demo, query, body) and returns (status, reply object),
or None to pass the request on to the next module's handler of that route, and at last to the canned reply.
Modules that add to the polled state register a function with @state_part; each gets (demo, state) and changes
the state object in place.
"""
import datetime
import importlib
import json
import os
import pkgutil
import threading
import time

DEMO_FLAG = "demo-core.flag"
# Pictures the demo serves without the bearer token (as a publisher's image server would), under MEDIA_PREFIX.
MEDIA_PREFIX = "/demo/media/"
_MEDIA_DIR = os.path.join(os.path.dirname(os.path.realpath(__file__)), "media")

ROUTES = {}
STATE_PARTS = []

_FIXTURES = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "..", "fixtures", "wire")


def route(method, path, first=False):
    """Registers a handler of a route; modules load in name order, and `first` puts this one before the others
    (for a handler that takes only some requests of a route another module serves)."""
    def register(handler):
        handlers = ROUTES.setdefault((method, path), [])
        if first:
            handlers.insert(0, handler)
        else:
            handlers.append(handler)
        return handler
    return register


def state_part(function):
    STATE_PARTS.append(function)
    return function


def fixture(name):
    """The canned reply of a dotted operation name, as a fresh object."""
    with open(os.path.join(_FIXTURES, name + ".json"), encoding="utf-8") as f:
        return json.load(f)


# The day the demo's dated records (IPO calendars, filings) were written for. The demo moves them to today, so
# an issue open on this day is open today; a test that plays the demo sees them on this very day unless its
# scenario names another ("today": "YYYY-MM-DD").
REFERENCE_DAY = datetime.date(2026, 12, 13)
IST = datetime.timezone(datetime.timedelta(hours=5, minutes=30))


class Demo:
    """What the demo remembers while the core runs: a lock, the start time, today's date in India and a
    dictionary per module."""

    def __init__(self, data_dir, today=None, large=False, holdings=None, live=False, clock=None):
        self.data_dir = data_dir
        self.large = large  # the large-data scenario (module large)
        self.holdings = holdings  # its number of holdings, None for the module's own
        self.live = live  # its prices move on every overview request
        self.lock = threading.RLock()
        self.started = time.monotonic()
        # The demo's clock: the real time, or a scenario's moment from which it runs on in real time.
        self.clock_offset = clock - time.time() if clock is not None else 0.0
        self.memory = {}
        self.today = today or datetime.datetime.fromtimestamp(self.now(), IST).date()

    def now(self):
        """Seconds since 1970 on the demo's clock: what its market, prices and trades are timed by."""
        return time.time() + self.clock_offset

    def days_from_reference(self):
        """How many days the dated records move: from REFERENCE_DAY to today."""
        return (self.today - REFERENCE_DAY).days

    def elapsed(self):
        """Seconds since this core started: its uptime."""
        return time.monotonic() - self.started

    def store(self, name):
        """The module's own dictionary, made on first use; use it under self.lock."""
        with self.lock:
            return self.memory.setdefault(name, {})


def media(path):
    """(content type, bytes) of a demo picture, or None; only plain file names inside the media folder."""
    name = path[len(MEDIA_PREFIX):]
    if not name or "/" in name or "\\" in name or name.startswith(".") or not name.endswith(".png"):
        return None
    file = os.path.join(_MEDIA_DIR, name)
    if not os.path.isfile(file):
        return None
    with open(file, "rb") as f:
        return "image/png", f.read()


def enabled(scenario_demo):
    return bool(scenario_demo) or os.path.exists(os.path.join(os.getcwd(), DEMO_FLAG))


def today_of(scenario_demo, scenario_today, scenario_clock=None):
    """The demo's today: the scenario's, else REFERENCE_DAY when only a scenario (a test) plays the demo on the
    real clock, else None for the date of the demo's clock (scripts/run, or a scenario's own moment)."""
    if scenario_today:
        return datetime.date.fromisoformat(scenario_today)
    if scenario_clock is not None:
        return None
    if scenario_demo and not os.path.exists(os.path.join(os.getcwd(), DEMO_FLAG)):
        return REFERENCE_DAY
    return None


_loaded = False
_load_lock = threading.Lock()


def _load_modules():
    # Requests arrive on several threads at once: none may see the routes half registered.
    global _loaded
    with _load_lock:
        if _loaded:
            return
        for module in pkgutil.iter_modules(__path__):
            importlib.import_module(__name__ + "." + module.name)
        _loaded = True


def reply(demo, method, path, query, body):
    """(status, payload bytes) of a demo route, or None for the canned reply."""
    _load_modules()
    if (method, path) == ("GET", "/state"):
        state = fixture("state.get")
        state["uptime_s"] = round(demo.elapsed(), 1)
        for part in STATE_PARTS:
            part(demo, state)
        return 200, json.dumps(state).encode("utf-8")
    for handler in ROUTES.get((method, path), []):
        answer = handler(demo, query, body)
        if answer is not None:
            status, value = answer
            return status, json.dumps(value).encode("utf-8")
    return None
