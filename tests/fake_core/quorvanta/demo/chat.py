"""Demo chat: a short conversation to start from, answers after a short think, and now and then a failure."""
import json
import random
import time

from . import news, route, settings_prefs
from .portfolio import BANKS, Book, moved, pct, plain, rupees

# Every figure an answer states is worked out when the answer is made, from the portfolio as the page shows it
# (each equity's share of the equities as on the allocation bar, each class's share of the rupee holdings), the
# index tape, the news and the investor profile's caps.


def _caps(demo):
    """(single-name cap, sector cap) of the investor profile, in %, or None without a profile."""
    with demo.lock:
        profile = settings_prefs._memory(demo)["profile"]
        if not profile:
            return None
        return profile.get("single_name_cap_pct"), profile.get("sector_cap_pct")


def _banking(demo, book):
    banks = book.weight_of(BANKS)
    text = "Banking (%s) is %s of your equities" % (", ".join(BANKS), pct(banks))
    caps = _caps(demo)
    if caps and caps[1] is not None:
        text += (", above" if banks > caps[1] else ", within") + " the %d%% you set as a sector limit" % caps[1]
    return text + "."


def _largest(demo, book):
    top = max(book.weight, key=book.weight.get)
    text = "The largest single position is %s at %s of your equities" % (top, pct(book.weight[top]))
    caps = _caps(demo)
    if caps and caps[0] is not None and book.weight[top] > caps[0]:
        text += ", over your %d%% single-name cap" % caps[0]
    return text + "."


def _classes(book):
    return "equities %s, cash %s and the sovereign gold bond (SGB-2031) %s; the dollar cash (CASH-USD) is " \
        "held apart" % (pct(book.by_class.get("equity", 0.0)), pct(book.by_class.get("cash", 0.0)),
                        pct(book.by_class.get("unknown", 0.0)))


def _opening(demo):
    book = Book(demo)
    lead = book.equities[:4]
    allocation = "Of your rupee holdings: %s. %s and %s lead the equities. %s" % (
        _classes(book), ", ".join(lead[:-1]), lead[-1], _banking(demo, book))
    story = news.story_about("reliance")
    move = ("RELIANCE is %s today at %s. The news on it: \"%s\" (%s); no filing changes the thesis in your "
            "dossier." % (moved(book.day_change["RELIANCE"]), rupees(book.price["RELIANCE"]), story[0], story[1]))
    return [("user", "How is my portfolio allocated?"), ("assistant", allocation),
            ("user", "What moved RELIANCE today?"), ("assistant", move)]


def _risk(demo, book):
    vix = book.index["India VIX"]
    nifty = book.index["Nifty 50"]
    bank = book.index["Nifty Bank"]
    return ("Three indicators stand out: India VIX at %s (%s), the Nifty 50 %s today at %s, and the Nifty "
            "Bank %s at %s. %s" % (plain(vix["price"]), "calm" if vix["price"] < 15 else "elevated",
                                  moved(nifty["day_change_pct"]), plain(nifty["price"]),
                                  moved(bank["day_change_pct"]), plain(bank["price"]), _banking(demo, book)))


def _allocation(demo, book):
    return "Of your rupee holdings: %s. %s" % (_classes(book), _largest(demo, book))


def _rates(demo, book):
    story = news.story_about("repo")
    return ("The news: \"%s\" (%s). The rate-sensitive names in your book (%s) carry %s of your equities." % (
        story[0], story[1], ", ".join(BANKS), pct(book.weight_of(BANKS))))


def _fallback(demo, book):
    return ("Based on your holdings and today's tape: your equities are %s today and the Nifty 50 is %s. Ask "
            "about a holding, a sector or a scenario for more detail." % (
                moved(book.equity_day_change()), moved(book.index["Nifty 50"]["day_change_pct"])))


_ANSWERS = [
    (("risk", "indicator"), _risk),
    (("allocat", "weight"), _allocation),
    (("rbi", "rate", "repo"), _rates),
]


def _memory(demo):
    store = demo.store("chat")
    with demo.lock:
        if "messages" not in store:
            now = time.time() - 3600
            store["messages"] = [{"role": r, "content": c, "ts": now + i * 40}
                                 for i, (r, c) in enumerate(_opening(demo))]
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
    answer = next((make for words, make in _ANSWERS if any(w in lowered for w in words)), _fallback)
    reply = answer(demo, Book(demo))
    with demo.lock:
        store["messages"].append({"role": "assistant", "content": reply, "ts": time.time()})
    canned = _canned_reply()
    canned["reply"] = reply
    return 200, canned


def _canned_reply():
    from . import fixture
    return fixture("chat.send")
