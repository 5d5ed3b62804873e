"""The portfolio page's demo: a dozen NSE/BSE holdings, an ETF, cash in two currencies and an unclassified
position, five indices, months of trades, prices that move on every overview poll while the market is open (and
stand still as the last close, stamped with the close's time, when it is closed), chart series for every range with
a live tail, 52-week levels around each price, and a CSV import that reports the rows it took and refused.

One state behind every reply: the book is the broker's (venue "kite", priced by the Kite feed, with its trades)
only while the application has handed this core a Kite token (settings_keys); without one it is the CSV book the
core keeps (venue "manual", priced by the keyless exchange quotes, no broker trades). The market is open by the
rule the application uses, on the demo's clock. Sensex and the Nifty ETF follow the Nifty's day move."""
import csv
import io
import json
import math
import random
import time
import zlib

from . import route, settings_keys, state_part

IST = 19800  # seconds east of UTC

# symbol, exchange, qty, avg cost, base price, daily drift seed
EQUITIES = [
    ("RELIANCE", "NSE", 80, 1192.75, 1395.60),
    ("TCS", "NSE", 12, 3620.00, 4102.75),
    ("HDFCBANK", "NSE", 55, 1512.30, 1688.40),
    ("INFY", "NSE", 60, 1420.50, 1595.00),
    ("ICICIBANK", "NSE", 80, 958.10, 1241.65),
    ("SBIN", "NSE", 120, 612.40, 823.10),
    ("ITC", "NSE", 200, 402.75, 468.30),
    ("LT", "NSE", 15, 3150.00, 3588.90),
    ("BHARTIARTL", "NSE", 30, 1105.20, 1612.45),
    ("HINDUNILVR", "BSE", 18, 2610.00, 2388.15),
    ("ASIANPAINT", "BSE", 10, 3205.60, 2874.30),
    ("TATAMOTORS", "NSE", 70, 785.00, 968.55),
]
# The banks among the holdings: the sector the chat and voice answers weigh against the sector cap.
BANKS = ("HDFCBANK", "ICICIBANK", "SBIN")
ETF = ("NIFTYBEES", "NSE", 150, 238.20, 271.85)
# The prices that follow another's day move: (the one followed, the share of its move taken).
TRACKING = {"BSE:SENSEX": ("NSE:NIFTY 50", 0.97), "NIFTYBEES": ("NSE:NIFTY 50", 0.995)}
# Who prices the book and draws its charts: the broker's feed, or the keyless quotes of the exchanges.
KITE_FEED = "kite"
KEYLESS_FEED = "nse"
INDICES = [
    ("NSE:NIFTY 50", "Nifty 50", 25910.05),
    ("BSE:SENSEX", "Sensex", 84950.95),
    ("NSE:NIFTY BANK", "Nifty Bank", 58105.40),
    ("NSE:NIFTY IT", "Nifty IT", 37420.10),
    ("NSE:INDIA VIX", "India VIX", 12.85),
]


def _state(demo):
    store = demo.store("portfolio")
    with demo.lock:
        if "prices" not in store:
            rng = random.Random(7)
            store["rng"] = rng
            store["prices"] = {}
            store["prev"] = {}
            store["tape"] = {}
            # A previous close is a settled price, to the paisa, like every price.
            for symbol, _, _, _, base in EQUITIES + [ETF]:
                store["prev"][symbol] = round(base * (1 - rng.uniform(-0.015, 0.015)), 2)
                store["prices"][symbol] = base
            for spec, _, base in INDICES:
                store["prev"][spec] = round(base * (1 - rng.uniform(-0.008, 0.008)), 2)
                store["prices"][spec] = base
            for key, price in store["prices"].items():
                if key in TRACKING:
                    continue
                # The day so far: a short walk from the previous close to the price.
                walk = _walk(random.Random(_seed(key)), store["prev"][key], 39, 0.0009 if ":" not in key else 0.0004)
                shift = price / walk[-1]
                store["tape"][key] = [round(v * shift, 2) for v in walk] + [price]
            for key, (followed, share) in TRACKING.items():
                # The previous close that puts today's price on the followed one's move, and the same day's walk.
                store["prev"][key] = round(store["prices"][key] / (1 + _move(store, followed) * share), 2)
                store["tape"][key] = [_tracked(store, key, v) for v in store["tape"][followed]]
            store["imported"] = []
            store["last_trade"] = last_trade(demo.now())
        return store


def _move(store, key, price=None):
    """The day move of a price as a fraction of its previous close."""
    return (store["prices"][key] if price is None else price) / store["prev"][key] - 1


def _change_pct(price, prev):
    """The day move in percent, unrounded: the application works the day's amount out of it (price less price over
    one plus the move), and only the exact move gives back price less previous close, the tape's points."""
    return (price / prev - 1) * 100


def _tracked(store, key, followed_price):
    """The price of a tracking key when the one it follows stands at followed_price."""
    followed, share = TRACKING[key]
    return round(store["prev"][key] * (1 + _move(store, followed, followed_price) * share), 2)


def _seed(text):
    """A seed that is the same in every run (str hashes are not)."""
    return zlib.crc32(text.encode("utf-8"))


def last_trade(now):
    """The time of the last trade: now during a session, else the close of the last one (15:30 IST)."""
    start = _last_sessions(now, 1)[0]
    return min(now, start + 375 * 60)


def market_open(now):
    """Whether the exchanges trade at this moment, by the application's rule: a weekday, 09:15 to 15:30 India
    time, both minutes included."""
    local = now + IST
    minute = int(local % 86400) // 60
    return time.gmtime(local).tm_wday < 5 and 9 * 60 + 15 <= minute <= 15 * 60 + 30


def _tick(demo):
    """One poll of the simulated market: while a session is open every price takes a small random step."""
    store = _state(demo)
    now = demo.now()
    with demo.lock:
        traded = last_trade(now)
        if traded <= store["last_trade"]:
            return store
        store["last_trade"] = traded
        rng = store["rng"]
        for key, price in store["prices"].items():
            if key in TRACKING:
                continue
            vol = 0.0009 if ":" not in key else 0.0004
            store["prices"][key] = round(price * (1 + rng.gauss(0, vol)), 2)
        for key, (followed, _) in TRACKING.items():
            store["prices"][key] = _tracked(store, key, store["prices"][followed])
        for key in store["prices"]:
            tape = store["tape"][key]
            tape.append(store["prices"][key])
            del tape[:-40]
        return store


class Feed:
    """Where the book comes from at this moment: its venue and source, the provider of its prices and charts, and
    whether its prices are live (the market is open) or the last close."""

    def __init__(self, demo):
        broker = settings_keys.kite_connected(demo)
        self.venue = "kite" if broker else "manual"
        self.source = "kite" if broker else "csv"
        self.provider = KITE_FEED if broker else KEYLESS_FEED
        self.broker = broker
        self.price_source = "live" if market_open(demo.now()) else "close"


def _holding(hid, symbol, exchange, qty, avg, price, prev, traded, tape, feed, asset_class="equity", venue=None):
    value = round(price * qty, 2)
    cost = round(avg * qty, 2) if avg is not None else None
    gain = round(value - cost, 2) if cost is not None else None
    venue = venue or feed.venue
    return {
        "id": hid, "symbol": symbol, "exchange": exchange, "venue": venue, "qty": qty, "avg_cost": avg,
        "currency": "INR", "source": feed.source if venue == feed.venue else "csv", "asset_class": asset_class,
        "chart_provider": feed.provider,
        "chart_ticker": exchange + ":" + symbol, "chart_currency": "INR", "chart_available": True,
        "price": price, "price_currency": "INR", "price_as_of": traded, "market_value": value,
        "has_cost_basis": cost is not None, "cost": cost, "gain": gain,
        "gain_pct": round(gain / cost * 100, 4) if cost else None,
        "day_change_pct": _change_pct(price, prev), "sparkline": list(tape) if len(tape) > 1 else [],
        "spark_span": "tape" if len(tape) > 1 else "none", "price_source": feed.price_source,
    }


def _holdings(store, feed):
    """The holdings of the overview at the stored prices; use under the demo's lock."""
    traded = store["last_trade"]
    holdings = []
    for i, (symbol, exchange, qty, avg, _) in enumerate(EQUITIES):
        holdings.append(_holding(101 + i, symbol, exchange, qty, avg, store["prices"][symbol],
                                 store["prev"][symbol], traded, store["tape"][symbol], feed))
    symbol, exchange, qty, avg, _ = ETF
    holdings.append(_holding(130, symbol, exchange, qty, avg, store["prices"][symbol], store["prev"][symbol],
                             traded, store["tape"][symbol], feed))
    for j, row in enumerate(store["imported"]):
        holdings.append(_holding(200 + j, row["symbol"], row["exchange"], row["qty"], row["avg_cost"],
                                 row["avg_cost"] or 100.0, row["avg_cost"] or 100.0, traded, [], feed,
                                 venue="manual"))
    holdings.append({"id": 140, "symbol": "CASH-INR", "venue": feed.venue, "qty": 182450.75, "currency": "INR",
                     "asset_class": "cash", "chart_provider": "none", "price": 1.0, "price_currency": "INR",
                     "market_value": 182450.75, "has_cost_basis": False, "sparkline": [], "spark_span": "none",
                     "price_source": "spot"})
    holdings.append({"id": 141, "symbol": "CASH-USD", "venue": "manual", "qty": 1250.0, "currency": "USD",
                     "asset_class": "cash", "chart_provider": "none", "price": 1.0, "price_currency": "USD",
                     "market_value": 1250.0, "has_cost_basis": False, "sparkline": [], "spark_span": "none",
                     "price_source": "spot"})
    holdings.append({"id": 150, "symbol": "SGB-2031", "exchange": "BSE", "venue": "manual", "qty": 8,
                     "avg_cost": 5926.0, "currency": "INR", "asset_class": "unknown", "chart_provider": "none",
                     "chart_reason": "Sovereign gold bonds have no chart source on this plan.",
                     "price_currency": "INR", "market_value": 61200.0, "has_cost_basis": True, "cost": 47408.0,
                     "sparkline": [], "spark_span": "none", "price_source": "stored"})
    return holdings


def _indices(store):
    indices = []
    for spec, label, _ in INDICES:
        price = store["prices"][spec]
        prev = store["prev"][spec]
        indices.append({"spec": spec, "label": label, "currency": "INR", "price": price,
                        "prev_close": prev, "day_change_pct": _change_pct(price, prev),
                        "as_of": store["last_trade"], "sparkline": list(store["tape"][spec]), "spark_span": "tape"})
    return indices


@route("GET", "/portfolio/overview")
def overview(demo, query, body):
    store = _tick(demo)
    feed = Feed(demo)
    now = demo.now()
    with demo.lock:
        holdings = _holdings(store, feed)
        indices = _indices(store)
    return 200, {"ok": True, "as_of": now, "count": len(holdings), "holdings": holdings, "indices": indices,
                 "by_currency": [], "by_class": {}, "totals": {}, "errors": []}


@state_part
def stale_prices(demo, state):
    """The supervisor's stale-data concern names the holdings whose price is a stored one, not a live one."""
    supervisor = state.get("supervisor")
    if not isinstance(supervisor, dict):
        return
    stored = [h["symbol"] for h in Book(demo).holdings if h.get("price_source") == "stored"]
    supervisor["concerns"] = [{"kind": "stale_data", "text": "Price data for %s is older than a day." % symbol}
                              for symbol in stored]


class Book:
    """The portfolio as the page shows it at the last prices, for the other modules' sentences: each equity's
    share of the equities (the allocation bar's figure), each asset class's share of the rupee holdings, the
    equities' day change and the tape."""

    def __init__(self, demo):
        store = _state(demo)
        feed = Feed(demo)
        with demo.lock:
            self.holdings = _holdings(store, feed)
            indices = _indices(store)
            self.traded = store["last_trade"]
        self.index = {i["label"]: i for i in indices}
        charted = [h for h in self.holdings if h.get("chart_provider", "none") != "none"]
        self.price = {h["symbol"]: h["price"] for h in charted}
        self.exchange = {h["symbol"]: h["exchange"] for h in charted}
        self.day_change = {h["symbol"]: h["day_change_pct"] for h in self.holdings if "day_change_pct" in h}
        rupees = [h for h in self.holdings if h.get("price_currency") == "INR" and h.get("market_value", 0) > 0]
        total = sum(h["market_value"] for h in rupees)
        self.by_class = {}
        for h in rupees:
            self.by_class[h["asset_class"]] = self.by_class.get(h["asset_class"], 0.0) + h["market_value"] / total * 100
        equities = [h for h in rupees if h["asset_class"] == "equity"]
        equity_total = sum(h["market_value"] for h in equities)
        self.weight = {}
        for h in equities:
            self.weight[h["symbol"]] = self.weight.get(h["symbol"], 0.0) + h["market_value"] / equity_total * 100
        self.equities = sorted(self.weight, key=lambda s: -self.weight[s])

    def weight_of(self, symbols):
        return sum(self.weight.get(s, 0.0) for s in symbols)

    def equity_day_change(self):
        """The value-weighted day change of the equities (%)."""
        now = prev = 0.0
        for h in self.holdings:
            if h.get("asset_class") == "equity" and "day_change_pct" in h:
                now += h["market_value"]
                prev += h["market_value"] / (1 + h["day_change_pct"] / 100)
        return (now / prev - 1) * 100 if prev else 0.0


def pct(value):
    """A share or change as the sentences print it: one decimal."""
    return "%.1f%%" % value


def moved(change):
    """"up 0.4%" or "down 0.4%"."""
    return ("up " if change >= 0 else "down ") + pct(abs(change))


def plain(value):
    """A price or level as the page prints it: Indian digit grouping and two decimals, 1,38,450.25."""
    whole, decimals = ("%.2f" % value).split(".")
    head, tail = whole[:-3], whole[-3:]
    groups = []
    while len(head) > 2:
        groups.insert(0, head[-2:])
        head = head[:-2]
    if head:
        groups.insert(0, head)
    return ",".join(groups + [tail]) + "." + decimals


def rupees(value):
    return "₹" + plain(value)


def _session_start(day_start):
    return day_start + 9 * 3600 + 15 * 60


def _last_sessions(now, count):
    """Start times (epoch) of the last `count` weekday sessions up to now, oldest first (IST days)."""
    local = now + IST
    day = local - local % 86400 - IST
    days = []
    while len(days) < count:
        weekday = time.gmtime(day + IST).tm_wday
        if weekday < 5 and _session_start(day) <= now:
            days.append(day)
        day -= 86400
    return [_session_start(d) for d in reversed(days)]


def _walk(rng, start, steps, vol):
    out, price = [], start
    for _ in range(steps):
        price = max(0.01, price * (1 + rng.gauss(0.0002, vol)))
        out.append(round(price, 2))
    return out


@route("GET", "/market/chart")
def chart(demo, query, body):
    store = _state(demo)
    symbol = query.get("symbol", "")
    exchange = query.get("exchange", "")
    spec = exchange + ":" + symbol
    with demo.lock:
        price = store["prices"].get(symbol) or store["prices"].get(spec)
        traded = store["last_trade"]
    if price is None:
        return 200, {"ok": False, "provider": "none", "error": "No chart source for " + symbol + ".", "points": []}
    days = int(query.get("range", "1") or 1)
    now = demo.now()
    provider = Feed(demo).provider
    rng = random.Random(hash((symbol, days)) & 0xFFFF)
    if days <= 7:
        interval = "5minute" if days == 1 else "30minute"
        step = 300 if days == 1 else 1800
        times = []
        for start in _last_sessions(now, 1 if days == 1 else 5):
            t = start
            while t <= min(start + 375 * 60, traded):
                times.append(t)
                t += step
    else:
        interval = "day"
        count = {30: 22, 90: 64, 180: 126, 365: 250}.get(days, days)
        times = [s + 375 * 60 for s in _last_sessions(now - 86400, count)]
    closes = _walk(rng, price * (1 - rng.uniform(-0.04, 0.04) * (days / 30.0) ** 0.5), len(times), 0.002 if days <= 7 else 0.012)
    if closes:
        # The series ends at the current price, so the live tail continues it.
        shift = price / closes[-1]
        closes = [round(c * shift, 2) for c in closes]
    raw = [{"ts": float(t), "close": c} for t, c in zip(times, closes)]
    first = closes[0] if closes else 1.0
    normalized = [{"ts": p["ts"], "close": round((p["close"] / first - 1) * 100, 3), "raw_close": p["close"]} for p in raw]
    bench_closes = _walk(random.Random(days), 100.0, len(times), 0.0015 if days <= 7 else 0.008)
    bench = [{"ts": float(t), "close": round(c - 100.0, 3)} for t, c in zip(times, bench_closes)]
    with demo.lock:
        prev = store["prev"].get(symbol) or store["prev"].get(spec)
    return 200, {
        "ok": True, "asset_class": "equity", "provider": provider, "ticker": spec, "currency": "INR",
        "points": normalized, "raw_points": raw, "normalized": True, "interval": interval,
        "prev_close": prev if days == 1 and prev else None, "as_of": traded, "cached": days > 7,
        "benchmark": {"ticker": "NSE:NIFTY 50", "label": "Nifty 50", "provider": provider, "normalized": True,
                      "points": bench},
    }


@route("GET", "/portfolio/activity")
def activity(demo, query, body):
    """The broker's trade history; a CSV book has none."""
    now = demo.now()
    rng = random.Random(11)
    trades = []
    for i in range(28 if Feed(demo).broker else 0):
        symbol, exchange, _, avg, base = EQUITIES[i % len(EQUITIES)]
        ts = now - (i * 5.3 + rng.uniform(0, 3)) * 86400
        side = "BUY" if rng.random() < 0.7 else "SELL"
        trades.append({"id": 900 + i, "external_id": "2412%08d" % (i + 1), "symbol": symbol, "exchange": exchange,
                       "side": side, "qty": float(rng.choice([1, 2, 5, 10, 25])), "price": round(base * rng.uniform(0.85, 1.02), 2),
                       "currency": "INR", "executed_ts": ts, "source": "kite", "venue": "kite"})
    trades.sort(key=lambda t: -t["executed_ts"])
    limit = int(query.get("limit", "100") or 100)
    return 200, {"ok": True, "count": len(trades), "transactions": trades[:limit]}


@route("POST", "/portfolio/sync")
def import_csv(demo, query, body):
    try:
        data = json.loads(body) if isinstance(body, str) and body else (body or {})
    except ValueError:
        data = {}
    text = data.get("csv", "") if isinstance(data, dict) else ""
    rows = list(csv.reader(io.StringIO(text.strip())))
    if not rows or [c.strip().lower() for c in rows[0]][:3] != ["symbol", "exchange", "qty"]:
        return 200, {"ok": False, "error": "The first line must be the header symbol,exchange,qty,avg_cost,currency."}
    imported, warnings = [], []
    for n, row in enumerate(rows[1:], start=2):
        if not any(c.strip() for c in row):
            continue  # a blank line is no row
        cells = [c.strip() for c in row] + [""] * 5
        symbol, exchange, qty, avg = cells[0].upper(), cells[1].upper(), cells[2], cells[3]
        try:
            qty_value = float(qty)
            avg_value = float(avg) if avg else None
        except ValueError:
            warnings.append("Row %d: quantity or cost is not a number, skipped." % n)
            continue
        if not symbol or exchange not in ("NSE", "BSE") or qty_value <= 0 or (avg_value is not None and not math.isfinite(avg_value)):
            warnings.append("Row %d: unknown exchange %s, skipped." % (n, exchange or "(blank)"))
            continue
        imported.append({"symbol": symbol, "exchange": exchange, "qty": qty_value, "avg_cost": avg_value})
    if not imported:
        return 200, {"ok": False, "imported": 0, "error": "No rows imported. " + " ".join(warnings), "warnings": warnings}
    store = _state(demo)
    with demo.lock:
        store["imported"].extend(imported)
    return 200, {"ok": True, "imported": len(imported), "warnings": warnings}


def _ist_date(epoch):
    return time.strftime("%Y-%m-%d", time.gmtime(epoch + IST))


@route("GET", "/market/levels")
def levels(demo, query, body):
    """The 52-week and recent highs and lows of a demo price, around the price itself."""
    store = _state(demo)
    symbol = query.get("symbol", "")
    # A holding asks with its chart ticker (NSE:TCS), an index with its spec (NSE:NIFTY 50).
    candidates = (symbol, query.get("exchange", "") + ":" + symbol, symbol.split(":", 1)[-1])
    with demo.lock:
        key = next((k for k in candidates if k in store["prices"]), None)
        if key is None:
            return None
        price, prev, traded = store["prices"][key], store["prev"][key], store["last_trade"]
    rng = random.Random(_seed(key))
    top = max(price, prev)
    bottom = min(price, prev)
    high = round(top * (1 + rng.uniform(0.03, 0.22)), 2)
    low = round(bottom * (1 - rng.uniform(0.12, 0.3)), 2)
    recent_high = round(top * (1 + rng.uniform(0.0, 0.03)), 2)
    sessions = _last_sessions(traded, 2)
    close_day = sessions[0] if len(sessions) > 1 else sessions[-1]
    recent_days = int(query.get("recent_days", "30") or 30)

    def pct(a, b):
        return round((a / b - 1) * 100, 2)

    return 200, {
        "ok": True, "provider": Feed(demo).provider, "currency": "INR", "basis": "close", "bars": 248,
        "window_days": 365,
        "last_close": prev, "last_close_date": _ist_date(close_day),
        "high_52w": high, "high_52w_date": _ist_date(traded - rng.randint(40, 300) * 86400),
        "low_52w": low, "low_52w_date": _ist_date(traded - rng.randint(40, 300) * 86400),
        "recent_high": recent_high, "recent_high_date": _ist_date(traded - rng.randint(1, recent_days - 1) * 86400),
        "recent_days": recent_days,
        "pct_from_52w_high": pct(prev, high), "pct_above_52w_low": pct(prev, low),
        "pct_from_recent_high": pct(prev, recent_high),
    }
