"""Replies of the fake core's control API: a canned, valid reply for every operation, and faults scripted per path.

Canned replies come from tests/fixtures/wire/<dotted name>.json. Faults come from the "control" object of the
scenario file (fake-core.json), read again on every request so that a test can change it while the core runs.
Its keys are "METHOD /path" or "/path" (any method); each value may hold:
  status    the HTTP status (default 200)
  delay     seconds to wait before answering
  hold      the name of a file in the data directory: the reply waits until the file exists (a test makes it
            once it has checked what it means to while the call is at the core; at most HOLD_BOUND seconds)
  json      a JSON value to send as the body
  body      a text sent as the body as it stands ("" for an empty body, "{oops" for malformed JSON)
  cut       send the headers and half of the body, then close the connection
  close     close the connection without answering
  sequence  a list of such objects: the n-th request to the path gets entry n, the last one repeats (a
            changed list starts over); {} in the list is the canned reply
  vary      a list of dotted paths into the reply's JSON ("offerings.*.name", "financials.0.value"; * is every
            element): the n-th reply to the path since the script was set has n added to each number there and
            " n" appended to each text, so every reply differs from the one before in what a page shows (a path
            a reply does not hold is passed over)
Without "json" or "body" the canned reply is sent with the scripted status.
"""
import json
import os
import threading
import time

# The longest a held reply waits for its release: only a bound for a test that hung.
HOLD_BOUND = 120

_sequence_lock = threading.Lock()
_sequence_counts = {}
_vary_counts = {}

FIXTURES = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "fixtures", "wire")

# (method, path) -> dotted name, the whole operation table of the control API.
OPERATIONS = {
    ("GET", "/chat/history"): "chat.history",
    ("GET", "/gateway/state"): "gateway.state",
    ("GET", "/health"): "health.get",
    ("GET", "/ipo/current"): "ipo.current",
    ("GET", "/ipo/list"): "ipo.list",
    ("GET", "/ipo/state"): "ipo.state",
    ("GET", "/market/chart"): "market.chart",
    ("GET", "/market/levels"): "market.levels",
    ("GET", "/market/search"): "market.search",
    ("GET", "/news/state"): "news.state",
    ("GET", "/planning"): "planning.catalog",
    ("GET", "/portfolio/activity"): "portfolio.activity",
    ("GET", "/portfolio/overview"): "portfolio.overview",
    ("GET", "/portfolio/state"): "portfolio.state",
    ("GET", "/profile"): "profile.get",
    ("GET", "/providers/capability"): "providers.capability",
    ("GET", "/research/calibration"): "research.calibration",
    ("GET", "/research/checklist"): "research.checklist",
    ("GET", "/research/inputs"): "research.inputs",
    ("GET", "/research/state"): "research.state",
    ("GET", "/research/valuation"): "research.valuation",
    ("GET", "/state"): "state.get",
    ("POST", "/chat"): "chat.send",
    ("POST", "/flags"): "flags.set",
    ("POST", "/fundamentals/gather"): "fundamentals.gather",
    ("POST", "/fundamentals/statements"): "fundamentals.statements",
    ("POST", "/gateway/reload"): "gateway.reload",
    ("POST", "/ipo/discover"): "ipo.discover",
    ("POST", "/ipo/open"): "ipo.open",
    ("POST", "/ipo/refresh"): "ipo.refresh",
    ("POST", "/ipo/restart"): "ipo.restart",
    ("POST", "/llm/codex/login"): "llm.codexLogin",
    ("POST", "/news/feed"): "news.feedSet",
    ("POST", "/news/gather"): "news.gather",
    ("POST", "/planning"): "planning.compute",
    ("POST", "/portfolio/credentials"): "portfolio.credentials",
    ("POST", "/portfolio/sync"): "portfolio.syncCsv",
    ("POST", "/portfolio/sync_activity"): "portfolio.syncActivity",
    ("POST", "/portfolio/sync_broker"): "portfolio.syncBroker",
    ("POST", "/research/advance"): "research.advance",
    ("POST", "/research/audit"): "research.audit",
    ("POST", "/research/brief"): "research.briefSet",
    ("POST", "/research/brief/suggest"): "research.briefSuggest",
    ("POST", "/research/input"): "research.inputSubmit",
    ("POST", "/research/macro"): "research.macroSheet",
    ("POST", "/research/open"): "research.open",
    ("POST", "/research/redo_stage"): "research.redoStage",
    ("POST", "/research/report"): "research.report",
    ("POST", "/research/restart"): "research.restart",
    ("POST", "/research/tripwire_check"): "research.tripwireCheck",
    ("POST", "/runtime/config"): "runtime.config",
    ("POST", "/shutdown"): "shutdown.request",
    ("POST", "/voice/abort"): "voice.abort",
    ("POST", "/voice/action-receipt"): "voice.actionReceipt",
    ("POST", "/voice/context"): "voice.context",
    ("POST", "/voice/session"): "voice.sessionCreate",
    ("POST", "/voice/session/end"): "voice.sessionEnd",
    ("POST", "/voice/turn"): "voice.turn",
    ("PUT", "/profile"): "profile.save",
    ("DELETE", "/chat/history"): "chat.historyClear",
    ("DELETE", "/profile"): "profile.delete",
}


def script_for(data_dir, method, path):
    """The scripted behaviour of this request, or None."""
    try:
        with open(os.path.join(data_dir, "fake-core.json"), encoding="utf-8") as f:
            control = json.load(f).get("control")
    except (OSError, ValueError, AttributeError):
        return None
    if not isinstance(control, dict):
        return None
    key = method + " " + path
    script = control.get(key, control.get(path))
    if isinstance(script, dict) and isinstance(script.get("sequence"), list) and script["sequence"]:
        steps = script["sequence"]
        marker = (key, json.dumps(steps, sort_keys=True))
        with _sequence_lock:
            number = _sequence_counts.get(marker, 0)
            _sequence_counts[marker] = number + 1
        script = steps[min(number, len(steps) - 1)]
    if isinstance(script, dict) and isinstance(script.get("vary"), list):
        marker = (key, json.dumps(script, sort_keys=True))
        with _sequence_lock:
            number = _vary_counts.get(marker, 0) + 1
            _vary_counts[marker] = number
        script = dict(script, vary_number=number)
    if isinstance(script, dict) and script.get("hold"):
        script = dict(script, hold=os.path.join(data_dir, os.path.basename(str(script["hold"]))))
    return script


def _varied(value, steps, number):
    """`value` with the place `steps` leads to changed by `number` (see "vary")."""
    if not steps:
        if isinstance(value, bool):
            return value
        if isinstance(value, (int, float)):
            return value + number
        if isinstance(value, str):
            return "%s %d" % (value, number)
        return value
    step, rest = steps[0], steps[1:]
    if isinstance(value, list):
        if step == "*":
            return [_varied(v, rest, number) for v in value]
        if step.isdigit() and int(step) < len(value):
            value = list(value)
            value[int(step)] = _varied(value[int(step)], rest, number)
        return value
    if isinstance(value, dict):
        if step == "*":
            return {k: _varied(v, rest, number) for k, v in value.items()}
        if step in value:
            value = dict(value)
            value[step] = _varied(value[step], rest, number)
        return value
    return value


def varied(payload, paths, number):
    """The reply `payload` (bytes) with every path of "vary" changed for its `number`-th reply."""
    try:
        value = json.loads(payload)
    except ValueError:
        return payload
    for path in paths:
        value = _varied(value, str(path).split("."), number)
    return json.dumps(value).encode("utf-8")


def runtime_config_problem(body):
    """Why a runtime.config body is refused, or None. Empty parts may be left out or sent as null."""
    try:
        value = json.loads(body or "{}")
    except ValueError:
        return "body is not JSON"
    if not isinstance(value, dict):
        return "body is not an object"
    blocks = value.get("set")
    if blocks is not None:
        if not isinstance(blocks, list):
            return "set is not a list"
        for block in blocks:
            if not isinstance(block, dict) or not isinstance(block.get("scope"), str) \
                    or not isinstance(block.get("values"), dict):
                return "set holds a malformed block"
    drop = value.get("drop")
    if drop is not None:
        if not isinstance(drop, dict) or not all(isinstance(v, list) for v in drop.values()):
            return "drop is not a map of lists"
    return None


def canned(method, path, body):
    """(status, payload bytes) of the operation's canned reply."""
    name = OPERATIONS.get((method, path))
    if name is None:
        return 404, json.dumps({"error": "not_found", "detail": "no route for %s %s" % (method, path)}).encode()
    if name == "runtime.config":
        problem = runtime_config_problem(body)
        if problem:
            return 400, json.dumps({"ok": False, "error": problem}).encode()
    try:
        with open(os.path.join(FIXTURES, name + ".json"), "rb") as f:
            return 200, f.read()
    except OSError:
        return 500, json.dumps({"error": "no fixture for " + name}).encode()


def respond(handler, script, method, path, body, fallback, scripted_body_from_fallback=False):
    """Answers one authorized request with its script (from script_for, None without one).
    `fallback(method, path, body)` gives (status, payload, after) for a path without a script; returns the
    after-reply action, if any. With `scripted_body_from_fallback` (the demo plays), a script without a body of
    its own sends the fallback's body, so a delay or a status can be laid over the demo's changing replies."""
    if not script:
        status, payload, after = fallback(method, path, body)
        write(handler, status, payload)
        return after
    if script.get("delay"):
        time.sleep(float(script["delay"]))
    if script.get("hold"):
        end = time.monotonic() + HOLD_BOUND
        while not os.path.exists(script["hold"]) and time.monotonic() < end:
            time.sleep(0.01)
    if script.get("close"):
        handler.close_connection = True
        return None
    status = int(script.get("status", 200))
    if "json" in script:
        payload = json.dumps(script["json"]).encode("utf-8")
    elif "body" in script:
        payload = script["body"].encode("utf-8")
    elif scripted_body_from_fallback:
        payload = fallback(method, path, body)[1]
    else:
        payload = canned(method, path, body)[1]
    if script.get("vary"):
        payload = varied(payload, script["vary"], script.get("vary_number", 1))
    if script.get("cut"):
        handler.send_response(status)
        handler.send_header("Content-Type", "application/json")
        handler.send_header("Content-Length", str(len(payload) + 64))
        handler.end_headers()
        handler.wfile.write(payload[: len(payload) // 2])
        handler.wfile.flush()
        handler.close_connection = True
        return None
    write(handler, status, payload)
    return None


def write(handler, status, payload):
    handler.send_response(status)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Content-Length", str(len(payload)))
    handler.end_headers()
    handler.wfile.write(payload)
    handler.wfile.flush()
