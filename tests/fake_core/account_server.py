#!/usr/bin/env python3
"""A demo account server for tests and local runs (Python 3 standard library only).

Serves the three sign-in endpoints of the account server and a stand-in for Google's authorization page
that sends the browser straight back to the loopback redirect URI with a code and the given state.
Listens on 127.0.0.1 only and prints its port alone on the first line of standard output.

    POST /v1/auth/exchange   {"provider","code","code_verifier","redirect_uri","nonce"} -> {"token","email"}
    POST /v1/auth/signin     {"provider","id_token"[,"nonce"]}                       -> {"token","email"}
    POST /v1/auth/logout     {"token"}                                               -> {}
    GET  /o/oauth2/v2/auth?client_id&redirect_uri&response_type=code&state&nonce&code_challenge&...

Test hooks (loopback only, like everything here):
    POST /_test/script    {"path": "/v1/auth/exchange", "status": 403, "body": "...", "hang": 5,
                           "redirect_error": "access_denied"}   scripts the next request to that path
                          "hang" alone: silence for that many seconds, then the connection is closed.
                          "cut_at": N with "status": the status line, the headers (Content-Length of the
                          whole body) and only the first N bytes of the body, then the connection is closed;
                          with "hang" too, the silence comes after those bytes.
    GET  /_test/requests  every request received so far: method, path, headers, body
"""

import argparse
import base64
import hashlib
import json
import re
import secrets
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlencode, urlsplit

LOOPBACK_REDIRECT = re.compile(r"^http://127\.0\.0\.1:\d{1,5}/callback$")


class State:
    def __init__(self, email):
        self.lock = threading.Lock()
        self.email = email
        self.codes = {}  # code -> (challenge, redirect_uri, nonce)
        self.sessions = set()
        self.scripts = {}  # path -> list of scripted replies
        self.requests = []

    def take_script(self, path):
        with self.lock:
            queue = self.scripts.get(path)
            return queue.pop(0) if queue else None


def pkce_challenge(verifier):
    digest = hashlib.sha256(verifier.encode("utf-8")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class Handler(BaseHTTPRequestHandler):
    server_version = "QuorvantaDemoAccounts/1"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):  # keep standard error quiet
        pass

    @property
    def state(self):
        return self.server.state

    def send_json(self, status, obj=None, raw=None):
        body = raw.encode("utf-8") if raw is not None else json.dumps(obj if obj is not None else {}).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_cut(self, status, text, cut_at, hang):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[:cut_at])
        self.wfile.flush()
        if hang:
            time.sleep(hang)
        self.close_connection = True

    def record(self, body):
        with self.state.lock:
            self.state.requests.append({
                "method": self.command,
                "path": urlsplit(self.path).path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
            })

    def scripted(self, path):
        script = self.state.take_script(path)
        if script is None:
            return False, None
        if "cut_at" in script:
            self.send_cut(int(script.get("status", 200)), script.get("body", ""), int(script["cut_at"]),
                          float(script.get("hang") or 0))
            return True, None
        if script.get("hang"):
            time.sleep(float(script["hang"]))
            self.close_connection = True
            return True, None
        if "status" in script:
            self.send_json(int(script["status"]), raw=script.get("body", ""))
            return True, None
        return False, script

    def do_GET(self):
        self.record(b"")
        parts = urlsplit(self.path)
        if parts.path == "/_test/requests":
            with self.state.lock:
                return self.send_json(200, self.state.requests)
        if parts.path == "/o/oauth2/v2/auth":
            return self.authorize(parts)
        self.send_json(404, {"error": "not found"})

    def authorize(self, parts):
        handled, script = self.scripted(parts.path)
        if handled:
            return
        query = dict(parse_qsl(parts.query, keep_blank_values=True))
        redirect = query.get("redirect_uri", "")
        # Only ever redirect to the application's own loopback listener.
        if not LOOPBACK_REDIRECT.match(redirect):
            return self.send_json(400, {"error": "redirect_uri must be http://127.0.0.1:<port>/callback"})
        if script and script.get("redirect_error"):
            back = {"error": script["redirect_error"], "state": query.get("state", "")}
        else:
            if (query.get("response_type") != "code" or query.get("code_challenge_method") != "S256"
                    or not query.get("client_id") or not query.get("code_challenge")):
                return self.send_json(400, {"error": "invalid_request"})
            code = secrets.token_urlsafe(18)
            with self.state.lock:
                self.state.codes[code] = (query["code_challenge"], redirect, query.get("nonce", ""))
            back = {"code": code, "state": query.get("state", "")}
        self.send_response(302)
        self.send_header("Location", redirect + "?" + urlencode(back))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        path = urlsplit(self.path).path
        if path == "/_test/script":
            script = json.loads(body or b"{}")
            with self.state.lock:
                self.state.scripts.setdefault(script.get("path", ""), []).append(script)
            return self.send_json(200, {})
        handled, _ = self.scripted(path)
        if handled:
            return
        try:
            fields = json.loads(body)
            if not isinstance(fields, dict):
                raise ValueError
        except ValueError:
            return self.send_json(400, {"error": "bad json"})
        if path == "/v1/auth/exchange":
            return self.exchange(fields)
        if path == "/v1/auth/signin":
            return self.signin(fields)
        if path == "/v1/auth/logout":
            with self.state.lock:
                self.state.sessions.discard(fields.get("token"))
            return self.send_json(200, {})
        self.send_json(404, {"error": "not found"})

    def exchange(self, fields):
        if fields.get("provider") != "google":
            return self.send_json(400, {"error": "unsupported provider"})
        with self.state.lock:
            issued = self.state.codes.pop(fields.get("code", ""), None)
        if issued is None:
            return self.send_json(401, {"error": "unknown code"})
        challenge, redirect, nonce = issued
        verifier = fields.get("code_verifier", "")
        if (pkce_challenge(verifier) != challenge or fields.get("redirect_uri") != redirect
                or fields.get("nonce") != nonce):
            return self.send_json(401, {"error": "proof does not match"})
        self.new_session()

    def signin(self, fields):
        if fields.get("provider") != "apple" or not fields.get("id_token"):
            return self.send_json(401, {"error": "rejected"})
        self.new_session()

    def new_session(self):
        token = "qv_" + secrets.token_urlsafe(24)
        with self.state.lock:
            self.state.sessions.add(token)
        reply = {"token": token}
        if self.state.email:
            reply["email"] = self.state.email
        self.send_json(200, reply)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: any free port)")
    parser.add_argument("--email", default="demo.user@example.test", help="e-mail address returned")
    parser.add_argument("--no-email", action="store_true", help="return no e-mail address")
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.state = State(None if args.no_email else args.email)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
