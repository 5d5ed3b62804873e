"""Demo voice sessions: a session per open, turns answered after a short think with captions, the figures they
quote and client actions of several catalogue kinds (pages, a holding, a dossier, and the ones that wait for
confirmation: a research restart, a portfolio reload, a provider re-check, clearing the chat), receipts kept per
session, a turn that the user stops answered as aborted, and the session's end."""
import itertools
import json
import re
import time

from . import route
from .portfolio import EQUITIES, INDICES, Book, moved, plain, rupees

_THINK_SECONDS = 0.9
_ids = itertools.count(1)


def _sessions(demo):
    store = demo.store("voice")
    with demo.lock:
        store.setdefault("sessions", {})
    return store["sessions"]


def _body(body):
    try:
        value = json.loads(body or "{}")
    except ValueError:
        return {}
    return value if isinstance(value, dict) else {}


def _iso(seconds):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(seconds))


# The figures quoted are the portfolio page's: the holding's last price on its own exchange, the tape's levels.
def _price_point(book, symbol):
    return {"subject": symbol, "field": "last_price", "value": book.price[symbol], "unit": "INR",
            "freshness": "realtime", "source": book.exchange[symbol], "as_of": _iso(book.traded)}


def _index_point(book, name):
    index = book.index[name]
    return {"subject": name, "field": "level", "value": index["price"], "unit": "",
            "freshness": "realtime", "source": index["spec"].split(":")[0], "as_of": _iso(book.traded)}


def _action(action_id, revision, **arguments):
    action = {"action_id": action_id, "call_id": "vc-%d" % next(_ids), "arguments": arguments}
    if revision:
        action["context_revision"] = revision
    return action


_SYMBOLS = [symbol for symbol, *_ in EQUITIES]
_PAGES = {"news": "news", "chat": "chat", "research": "research", "portfolio": "portfolio", "settings": "settings",
          "keys": "keys"}


def _answer(demo, transcript, revision, context):
    """(speech, data points, client actions) for what the user said."""
    words = transcript.upper().replace("?", " ").replace(",", " ").replace(".", " ").split()
    lowered = transcript.lower()
    symbol = next((w for w in words if w in _SYMBOLS), None)
    focused = (context.get("focused_entity") or "").strip()
    book = Book(demo)

    if "clear" in lowered and "chat" in lowered:
        return ("I can clear the chat history. Confirm on the card if you want that.", [],
                [_action("chat_clear_history", revision)])
    if "restart" in lowered:
        subject = symbol or focused or "TCS"
        return ("Restarting research for %s starts again from stage one. Please confirm." % subject, [],
                [_action("research_restart", revision, subject=subject)])
    if "sync" in lowered or "reload" in lowered:
        return ("I will reload your holdings once you confirm.", [], [_action("portfolio_sync", revision)])
    if "provider" in lowered or "recheck" in lowered:
        return ("I can re-check the data providers. Confirm to go ahead.", [], [_action("provider_recheck", revision)])
    if ("research" in lowered or "dossier" in lowered) and symbol:
        return ("Opening the dossier for %s." % symbol, [_price_point(book, symbol)],
                [_action("app_open_dossier", revision, subject=symbol)])
    if symbol:
        point = _price_point(book, symbol)
        return ("%s last traded at %s on the %s, %s today." % (symbol, rupees(point["value"]), point["source"],
                                                             moved(book.day_change[symbol])),
                [point], [_action("app_open_holding", revision, symbol=symbol)])
    for word, target in _PAGES.items():
        if "open " + word in lowered or "show " + word in lowered or "go to " + word in lowered:
            return ("Opening %s." % word, [], [_action("app_navigate", revision, target=target)])
    if "market" in lowered or "nifty" in lowered or "sensex" in lowered:
        points = [_index_point(book, name) for _, name, _ in INDICES[:4]]
        return ("The Nifty 50 is at %s and the Sensex at %s." % (plain(points[0]["value"]), plain(points[1]["value"])),
                points, [])
    holdings = context.get("portfolio_summary", {}).get("holding_count", len(book.holdings))
    change, nifty = book.equity_day_change(), book.index["Nifty 50"]["day_change_pct"]
    points = [_index_point(book, "Nifty 50"), _price_point(book, "RELIANCE"), _price_point(book, "HDFCBANK")]
    return ("Across your %d holdings, the equities are %s today, %s the Nifty 50 (%s). Ask about a holding, "
            "the market, or say open news." % (holdings, moved(change), "ahead of" if change >= nifty else "behind",
                                           moved(nifty)),
            points, [_action("app_navigate", revision, target="portfolio")])


def _spoken(text):
    """The caption as it is read out: amounts in rupees and shares in percent, in words a voice can say."""
    return re.sub(r"₹([\d,.]+)", r"\1 rupees", text).replace("%", " percent")


@route("POST", "/voice/session")
def create(demo, query, body):
    session_id = "vs-demo-%d" % next(_ids)
    with demo.lock:
        _sessions(demo)[session_id] = {"turns": {}, "receipts": [], "aborted": set()}
    return 200, {"ok": True, "session_id": session_id, "expires_at": time.time() + 1800,
                 "transport": {"type": "http"}, "voice_schema_version": 1, "defaults": {"locale": "en-IN"}}


@route("POST", "/voice/turn")
def turn(demo, query, body):
    request = _body(body)
    session_id = str(request.get("session_id", ""))
    turn_id = str(request.get("turn_id", ""))
    with demo.lock:
        session = _sessions(demo).get(session_id)
        if session is None:
            return 403, {"detail": "Unknown voice session."}
        if turn_id in session["turns"]:
            return 409, {"detail": "This turn was already answered."}
        session["turns"][turn_id] = str(request.get("transcript", ""))
    # The agent thinks; a stop from the user ends the wait at once.
    deadline = time.monotonic() + _THINK_SECONDS
    while time.monotonic() < deadline:
        with demo.lock:
            if turn_id in session["aborted"]:
                return 200, {"ok": True, "turn_id": turn_id, "exit_reason": "aborted"}
        time.sleep(0.05)
    context = request.get("client_context") if isinstance(request.get("client_context"), dict) else {}
    speech, points, actions = _answer(demo, str(request.get("transcript", "")),
                                      str(request.get("context_revision", "")), context)
    return 200, {"ok": True, "turn_id": turn_id, "display_text": speech, "speech_text": _spoken(speech),
                 "citations": [],
                 "data_points": points, "client_actions": actions, "job_receipts": [], "warnings": [],
                 "exit_reason": "answered", "policy": {"research_only": True}}


@route("POST", "/voice/action-receipt")
def receipt(demo, query, body):
    request = _body(body)
    given = request.get("receipt") if isinstance(request.get("receipt"), dict) else {}
    with demo.lock:
        session = _sessions(demo).get(str(request.get("session_id", "")))
        if session is None:
            return 403, {"detail": "Unknown voice session."}
        session["receipts"].append(given)
    return 200, {"ok": True, "receipt": {"call_id": given.get("call_id"), "action_id": given.get("action_id"),
                                         "status": given.get("status")}}


@route("POST", "/voice/abort")
def abort(demo, query, body):
    request = _body(body)
    with demo.lock:
        session = _sessions(demo).get(str(request.get("session_id", "")))
        if session is None:
            return 200, {"ok": True, "aborted": False}
        session["aborted"].add(str(request.get("turn_id", "")))
    return 200, {"ok": True, "aborted": True}


@route("POST", "/voice/session/end")
def end(demo, query, body):
    request = _body(body)
    with demo.lock:
        ended = _sessions(demo).pop(str(request.get("session_id", "")), None) is not None
    return 200, {"ok": True, "ended": ended}
