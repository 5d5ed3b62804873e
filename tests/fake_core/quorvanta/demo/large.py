"""The large-data scenario ("large": true beside "demo" in the scenario file): the pages' data at the sizes the
memory and idle measurements ask for, generated once per run from fixed seeds. 5,000 holdings, a 100,000-point
chart with its benchmark for every range, 5,000 chat turns of about 1,300 characters (the whole history whatever
the limit asked), 500 dossiers whose nine stages carry about 50 KB of findings each, 1,000 news items per gather
and 300 IPOs. The scenario's "holdings" sets another number of holdings, and "live" moves every price on each
overview request (without it the market is closed: prices and their time stand still). Every UNCLASSIFIED_EVERY-th
holding (2 %) is one the core could not classify, with a stored price and no chart, as a real portfolio holds a few
(bonds, unlisted shares). Every other route plays the ordinary demo."""
import json
import random
import time

from . import portfolio, route

HOLDINGS = 5000
CHART_POINTS = 100000
CHAT_TURNS = 5000
DOSSIERS = 500
STAGE_BYTES = 50 * 1024
NEWS_ITEMS = 1000
IPOS = 300
UNCLASSIFIED_EVERY = 50
_UNCLASSIFIED_REASONS = ("Sovereign gold bonds have no chart source on this plan.",
                         "Unlisted shares have no exchange price; the value is the last one imported.",
                         "No chart source covers this instrument.")

STAGES = ["mandate", "industry", "moat", "financials", "management", "valuation", "premortem", "catalysts",
          "synthesis"]

_WORDS = ("margin revenue growth order book capex deposits tariff valuation moat cycle dividend cash flow "
          "guidance quarter volume pricing share segment demand supply rupee export retail credit debt").split()


def _text(rng, length):
    words = []
    size = 0
    while size < length:
        word = rng.choice(_WORDS)
        words.append(word)
        size += len(word) + 1
    return (" ".join(words)[:length - 1] + ".").capitalize()


def _large(demo):
    return bool(getattr(demo, "large", False))


def _memory(demo):
    with demo.lock:
        return demo.store("large")


def _symbol(n):
    return "LRG%04d" % n


def _reprice(row, price):
    """Sets a holding's price and the figures that follow from it."""
    qty, avg = row["qty"], row["avg_cost"]
    row["price"] = price
    row["market_value"] = round(price * qty, 2)
    row["gain"] = round((price - avg) * qty, 2)
    row["gain_pct"] = round((price / avg - 1) * 100, 4)


def _step(rng, holdings):
    """One second of an open market: every price takes a small random step and its tape moves on."""
    for row in holdings:
        if row["asset_class"] != "equity":
            continue  # a stored price stays as it is
        price = round(max(1.0, row["price"] * (1 + rng.gauss(0, 0.0009))), 2)
        previous = row["price"] / (1 + row["day_change_pct"] / 100)
        _reprice(row, price)
        row["day_change_pct"] = round((price / previous - 1) * 100, 3)
        tape = row["sparkline"]
        tape.append(price)
        del tape[:-40]


@route("GET", "/portfolio/overview", first=True)
def overview(demo, query, body):
    if not _large(demo):
        return None
    store = _memory(demo)
    with demo.lock:
        if "holdings" not in store:
            rng = random.Random(5000)
            rows = []
            for n in range(demo.holdings or HOLDINGS):
                price = round(rng.uniform(40, 4000), 2)
                qty = rng.randint(1, 400)
                avg = round(price * rng.uniform(0.6, 1.3), 2)
                tape = [round(price * (1 + rng.gauss(0, 0.004)), 2) for _ in range(39)] + [price]
                row = {
                    "id": 10000 + n, "symbol": _symbol(n), "exchange": "NSE" if n % 4 else "BSE", "venue": "kite",
                    "qty": qty, "avg_cost": avg, "currency": "INR", "source": "kite", "asset_class": "equity",
                    "chart_provider": "kite", "chart_ticker": "NSE:" + _symbol(n), "chart_currency": "INR",
                    "chart_available": True, "price_currency": "INR", "has_cost_basis": True,
                    "cost": round(avg * qty, 2), "day_change_pct": round(rng.gauss(0, 1.2), 3), "sparkline": tape,
                    "spark_span": "tape", "price_source": "live"}
                if n % UNCLASSIFIED_EVERY == UNCLASSIFIED_EVERY - 1:
                    row.update({"asset_class": "unknown", "chart_provider": "none", "chart_available": False,
                                "chart_reason": _UNCLASSIFIED_REASONS[n // UNCLASSIFIED_EVERY % 3],
                                "sparkline": [], "spark_span": "none", "price_source": "stored"})
                    for key in ("chart_ticker", "chart_currency"):
                        del row[key]
                _reprice(row, price)
                rows.append(row)
            store["holdings"] = rows
            store["rng"] = random.Random(1)
        holdings = store["holdings"]
        now = time.time()
        if getattr(demo, "live", False):
            _step(store["rng"], holdings)
            traded = now
        else:
            # Without "live" the market is closed: the prices stand still, and so does the time they are as of (the
            # core's clock is the machine's, not the moved one the application may run with).
            traded = store.setdefault("closed_at", portfolio.last_trade(now))
        for row in holdings:
            row["price_as_of"] = traded
        return 200, {"ok": True, "as_of": now, "count": len(holdings), "holdings": holdings, "indices": [],
                     "by_currency": [], "by_class": {}, "totals": {}, "errors": []}


@route("GET", "/market/chart", first=True)
def chart(demo, query, body):
    if not _large(demo):
        return None
    store = _memory(demo)
    with demo.lock:
        if "chart" not in store:
            rng = random.Random(100000)
            end = portfolio.last_trade(time.time())
            times = [end - (CHART_POINTS - 1 - i) * 60.0 for i in range(CHART_POINTS)]
            price, bench = 1000.0, 100.0
            raw, normalized, benchmark = [], [], []
            for t in times:
                price = max(1.0, price * (1 + rng.gauss(0, 0.0015)))
                bench = max(1.0, bench * (1 + rng.gauss(0, 0.001)))
                raw.append({"ts": t, "close": round(price, 2)})
                normalized.append({"ts": t, "close": round((price / 1000.0 - 1) * 100, 3), "raw_close": round(price, 2)})
                benchmark.append({"ts": t, "close": round(bench - 100.0, 3)})
            store["chart"] = {
                "ok": True, "asset_class": "equity", "provider": "kite", "ticker": "NSE:" + _symbol(0),
                "currency": "INR", "points": normalized, "raw_points": raw, "normalized": True, "interval": "minute",
                "prev_close": None, "as_of": end, "cached": True,
                "benchmark": {"ticker": "NSE:NIFTY 50", "label": "Nifty 50", "provider": "kite", "normalized": True,
                              "points": benchmark}}
        return 200, store["chart"]


@route("GET", "/chat/history", first=True)
def chat_history(demo, query, body):
    if not _large(demo):
        return None
    store = _memory(demo)
    with demo.lock:
        if "chat" not in store:
            rng = random.Random(1300)
            start = time.time() - CHAT_TURNS * 90
            store["chat"] = [{"role": "user" if n % 2 == 0 else "assistant", "content": _text(rng, 1300),
                              "ts": start + n * 90} for n in range(CHAT_TURNS)]
        return 200, {"ok": True, "messages": store["chat"]}


def _dossier_list():
    return [{"id": 5000 + n, "subject": "LRG%04d" % n, "exchange": "NSE", "status": "open",
             "stage_cursor": STAGES[n % 9]} for n in range(DOSSIERS)]


@route("GET", "/research/state", first=True)
def research_state(demo, query, body):
    if not _large(demo):
        return None
    subject = (query.get("subject") or "").strip().upper()
    if not subject:
        return 200, {"ok": True, "dossiers": _dossier_list()}
    entry = next((d for d in _dossier_list() if d["subject"] == subject), None)
    if entry is None:
        return None
    rng = random.Random(entry["id"])
    now = time.time()
    stages = []
    for i, key in enumerate(STAGES):
        findings = {"description": _text(rng, STAGE_BYTES - 2048),
                    "key_products": [_text(rng, 120) for _ in range(12)]}
        stages.append({"id": entry["id"] * 100 + i, "dossier_id": entry["id"], "stage_key": key,
                       "status": "complete", "findings_json": json.dumps(findings), "coverage": 0.9,
                       "coverage_filled": 9, "coverage_required": 10, "completed_ts": now - 3600})
    return 200, {"ok": True, "subject": subject,
                 "dossier": {"id": entry["id"], "subject": subject, "exchange": "NSE", "created_ts": now - 86400,
                             "updated_ts": now - 3600, "status": "open", "stage_cursor": "synthesis", "mode": "full"},
                 "stages": stages, "pending_inputs": []}


@route("POST", "/news/gather", first=True)
def news_gather(demo, query, body):
    if not _large(demo):
        return None
    try:
        market = str(json.loads(body or "{}").get("market", "india"))
    except ValueError:
        market = "india"
    rng = random.Random(NEWS_ITEMS)
    now = time.time()
    items = [{"title": _text(rng, 90), "url": "https://example.in/large/%d" % n, "source": "Wire %d" % (n % 40),
              "provider": "rss", "published_at": now - n * 60, "freshness": "fresh" if n < 300 else "recent",
              "summary": _text(rng, 280), "matched_keywords": ["large"], "trust_tier": 1 + n % 3, "image_url": "",
              "source_count": 1 + n % 5, "region": market, "category": market} for n in range(NEWS_ITEMS)]
    return 200, {"ok": True, "as_of": now, "market": market, "lookback_hours": 24, "freshness": "fresh",
                 "coverage": NEWS_ITEMS, "items": items,
                 "digest": {"bullets": ["A large gather"], "by_freshness": {}, "top_sources": []},
                 "signals": {"catalysts": [], "risks": [], "conflicts": []}, "warnings": [],
                 "providers_used": ["rss"], "providers_failed": [], "quota": []}


def _ipo(n):
    status = ("open", "upcoming", "listed", "closed")[n % 4]
    return {"offering_id": "ipo_large_%03d" % n, "offering_key": "INE0LRG%05d" % n,
            "name": "Large Issue %03d Limited" % n, "board": "mainboard" if n % 3 else "sme",
            "exchanges": ["NSE", "BSE"], "status": status, "open_date": "2026-12-%02d" % (1 + n % 28),
            "official_source_url": "https://www.sebi.gov.in/filings/large-%d.html" % n}


@route("GET", "/ipo/list", first=True)
def ipo_list(demo, query, body):
    if not _large(demo):
        return None
    return 200, {"ok": True, "offerings": [_ipo(n) for n in range(IPOS)]}


@route("GET", "/ipo/current", first=True)
def ipo_current(demo, query, body):
    if not _large(demo):
        return None
    candidates = [{"offering_id": o["offering_id"], "canonical_name": o["name"], "board": o["board"],
                   "exchanges": o["exchanges"], "status": o["status"], "open_date": o["open_date"]}
                  for o in (_ipo(n) for n in range(IPOS))]
    return 200, {"ok": True, "candidates": candidates}
