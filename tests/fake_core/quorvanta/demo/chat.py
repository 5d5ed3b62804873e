"""Demo chat: a short conversation to start from, answers after a short think, and now and then a failure."""
import json
import random
import time

from . import route

_OPENING = [
    ("user", "How is my portfolio allocated?"),
    ("assistant", "About 62% of the book sits in Indian equities (HDFCBANK, INFY, RELIANCE and TCS lead), "
                  "21% in debt funds and 17% in cash. Banking alone is 24% of equities, above the 20% you set "
                  "as a sector limit."),
    ("user", "What moved RELIANCE today?"),
    ("assistant", "RELIANCE rose 1.4% to ₹2,948 after the retail arm's quarterly update; volumes were 1.6 times "
                  "the 20-day average. No filing changes the thesis in your dossier."),
]

_ANSWERS = [
    (("risk", "indicator"), "Three indicators stand out: India VIX at 13.2 (calm), FII net selling of ₹2,140 crore "
                            "this week, and the 10-year G-sec at 6.42%. Your beta to the Nifty is 0.94."),
    (("allocat", "weight"), "Equities 62%, debt 21%, cash 17%. The largest single position is HDFCBANK at 11.8% "
                            "of the book."),
    (("rbi", "rate", "repo"), "The RBI held the repo rate at 5.50%. Rate-sensitive names in your book (HDFCBANK, "
                              "BAJFINANCE) carry about 19% of equity value."),
]

_FALLBACK = ("Based on your holdings and today's tape: the portfolio is up 0.6% against the Nifty's 0.4%. "
             "Ask about a holding, a sector or a scenario for more detail.")


def _memory(demo):
    store = demo.store("chat")
    with demo.lock:
        if "messages" not in store:
            now = time.time() - 3600
            store["messages"] = [{"role": r, "content": c, "ts": now + i * 40} for i, (r, c) in enumerate(_OPENING)]
            store["sent"] = 0
    return store


@route("GET", "/chat/history")
def history(demo, query, body):
    store = _memory(demo)
    try:
        limit = max(1, int(query.get("limit", "200")))
    except ValueError:
        limit = 200
    with demo.lock:
        messages = list(store["messages"])[-limit:]
    return 200, {"ok": True, "messages": messages}


@route("DELETE", "/chat/history")
def clear(demo, query, body):
    store = _memory(demo)
    with demo.lock:
        store["messages"] = []
    return 200, {"ok": True}


@route("POST", "/chat")
def send(demo, query, body):
    store = _memory(demo)
    try:
        message = str(json.loads(body or "{}").get("message", ""))
    except ValueError:
        message = ""
    with demo.lock:
        store["sent"] += 1
        number = store["sent"]
        store["messages"].append({"role": "user", "content": message, "ts": time.time()})
    time.sleep(1.2 + random.random() * 1.3)  # the agent thinks
    if number % 4 == 3:
        return 502, {"detail": "The model provider timed out while answering. Try again."}
    lowered = message.lower()
    reply = next((text for words, text in _ANSWERS if any(w in lowered for w in words)), _FALLBACK)
    with demo.lock:
        store["messages"].append({"role": "assistant", "content": reply, "ts": time.time()})
    canned = _canned_reply()
    canned["reply"] = reply
    return 200, canned


def _canned_reply():
    from . import fixture
    return fixture("chat.send")
