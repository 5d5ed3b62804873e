"""The handshake and the control server of the fake core.

Every request is checked for the bearer token, logged as one JSON line in the data directory and answered by
handle(), which looks the method and path up in a routing table.
"""
import json
import re
import os
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

from . import control_routes, demo

REQUEST_LOG = "fake-core-requests.jsonl"


class FakeCore:
    def __init__(self, data_dir, launch_id, scenario):
        self.data_dir = data_dir
        self.launch_id = launch_id
        self.scenario = scenario
        self.token = secrets.token_urlsafe(24)
        handler = NoDelayRequestHandler if getattr(scenario, "no_delay", False) else RequestHandler
        self.httpd = ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.httpd.core = self
        self.port = self.httpd.server_address[1]
        self.log_lock = threading.Lock()
        # Run as the demo (scripts/run, the benchmarks), the log lies in the user's own data folder and the keys
        # handed over come from the user's own keyring: it records that a secret was sent, never the secret.
        self.keep_secrets_out = os.path.exists(os.path.join(os.getcwd(), demo.DEMO_FLAG))
        self.arrival_lock = threading.Lock()
        played = getattr(scenario, "demo", False)
        clock = getattr(scenario, "clock", None)
        self.demo = demo.Demo(data_dir, demo.today_of(played, getattr(scenario, "today", None), clock),
                              getattr(scenario, "large", False), getattr(scenario, "holdings", None),
                              getattr(scenario, "live", False), clock) if demo.enabled(played) else None
        if self.demo:
            self.demo.port = self.port  # the demo's picture links point back at this server
        # (method, path) -> function(query, body) giving (status, reply object, after-reply action or None)
        self.routes = {
            ("POST", "/shutdown"): self.shutdown,
        }

    def handshake_lines(self):
        return [
            "QUORVANTA_CONTROL_TOKEN=" + self.token,
            "QUORVANTA_PORT=" + str(self.port),
            "QUORVANTA_READY",
        ]

    def serve_forever(self):
        self.httpd.serve_forever(poll_interval=0.05)

    def reply(self, method, path, body, query=None):
        """(status, payload bytes, after-reply action) of a request that has no scripted fault."""
        route = self.routes.get((method, path))
        if route is None:
            answer = demo.reply(self.demo, method, path, query or {}, body) if self.demo else None
            status, payload = answer if answer is not None else control_routes.canned(method, path, body)
            return status, payload, None
        status, reply, after = route({}, body)
        return status, json.dumps(reply).encode("utf-8"), after

    def shutdown(self, query, body):
        if self.scenario.shutdown_reply_after > 0:
            time.sleep(self.scenario.shutdown_reply_after)
        if self.scenario.ignore_shutdown:
            return 200, {"ok": True}, None
        return 200, {"ok": True}, self.stop

    def stop(self):
        threading.Thread(target=self.httpd.shutdown, daemon=True).start()

    def log_request(self, record):
        if self.keep_secrets_out:
            record = dict(record, body=without_secrets(record.get("body", "")))
        line = json.dumps(record, sort_keys=True)
        with self.log_lock:
            with open(os.path.join(self.data_dir, REQUEST_LOG), "a", encoding="utf-8") as log:
                log.write(line + "\n")


SECRET_NAME = re.compile(r"key|token|secret|password|credential", re.IGNORECASE)


def without_secrets(body):
    """The body with every string under a field whose name says it holds a secret replaced by "<redacted>"."""
    try:
        value = json.loads(body)
    except ValueError:
        return body

    def scrub(item, secret=False):
        if isinstance(item, dict):
            return {k: scrub(v, secret or bool(SECRET_NAME.search(str(k)))) for k, v in item.items()}
        if isinstance(item, list):
            return [scrub(v, secret) for v in item]
        if secret and isinstance(item, str) and item:
            return "<redacted>"
        return item

    return json.dumps(scrub(value), sort_keys=True)


class RequestHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body leave in two writes; without this a kept-alive connection waits ~40 ms for each reply.
    disable_nagle_algorithm = True

    def log_message(self, format, *args):  # keep stderr for the scenarios
        pass

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def do_PUT(self):
        self.dispatch()

    def do_DELETE(self):
        self.dispatch()

    def dispatch(self):
        core = self.server.core
        parts = urlsplit(self.path)
        query = dict(parse_qsl(parts.query, keep_blank_values=True))
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        authorized = self.headers.get("Authorization") == "Bearer " + core.token
        picture = demo.media(parts.path) if core.demo and self.command == "GET" and parts.path.startswith(
            demo.MEDIA_PREFIX) else None
        # A request is logged and its scripted reply chosen in one step: the n-th request to a path in the log is
        # the one that got entry n of a scripted sequence, so a test that waits for a request in the log knows
        # which entry it took, however the server's threads are scheduled.
        with core.arrival_lock:
            core.log_request({
                "method": self.command,
                "path": parts.path,
                "query": query,
                "body": body,
                "raw_query": parts.query,
                "authorized": authorized,
            })
            script = control_routes.script_for(core.data_dir, self.command, parts.path) \
                if authorized and picture is None else None
        if picture is not None:
            after = None
            self.send_response(200)
            self.send_header("Content-Type", picture[0])
            self.send_header("Content-Length", str(len(picture[1])))
            self.end_headers()
            self.wfile.write(picture[1])
            self.wfile.flush()
        elif authorized:
            after = control_routes.respond(self, script, self.command, parts.path, body,
                                          lambda m, p, b: core.reply(m, p, b, query),
                                          scripted_body_from_fallback=core.demo is not None
                                          and (self.command, parts.path) not in core.routes)
        else:
            after = None
            control_routes.write(self, 401, json.dumps(
                {"error": "unauthorized", "detail": "missing or wrong bearer token"}).encode("utf-8"))
        if after is not None:
            after()


class NoDelayRequestHandler(RequestHandler):
    # Headers and body go out in separate writes; without this each reply on a kept-alive connection waits for
    # the client's delayed acknowledgement (about 40 ms).
    disable_nagle_algorithm = True


def write_lines(lines, ending="\n"):
    for line in lines:
        sys.stdout.write(line + ending)
        sys.stdout.flush()
