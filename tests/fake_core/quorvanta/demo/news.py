"""Demo news: stories across the three markets with signals, a digest and thumbnails served by the demo core
itself, feeds with their health, and a gather that takes a few seconds."""
import json
import time

from . import route

_STORIES = {
    "india": [
        ("RBI holds repo rate at 5.5%, keeps stance neutral", "Mint", "The Monetary Policy Committee voted 5-1 to "
         "hold; the governor flagged food inflation as the swing factor.", ["rbi", "repo"], 1, 4, "fresh", 18),
        ("Infosys wins $1.5 billion multi-year deal from European bank", "Economic Times", "The deal is the largest "
         "of the fiscal year so far and runs for seven years.", ["infosys", "deal"], 2, 3, "fresh", 42),
        ("HDFC Bank deposits grow 15% year on year in Q3 update", "Business Standard", "Advances rose 9%; the "
         "loan-to-deposit ratio eased to 98%.", ["hdfcbank", "deposits"], 1, 2, "fresh", 75),
        ("Reliance Retail adds 330 stores in the quarter", "Moneycontrol", "", ["reliance"], 2, 1, "recent", 190),
        ("SEBI tightens rules for small-cap fund inflows", "Mint", "Fund houses must stress-test portfolios every "
         "fortnight and disclose the results.", ["sebi", "smallcap"], 1, 3, "recent", 260),
        ("Tata Motors JLR volumes dip 4% on China weakness", "CNBC-TV18", "Wholesales fell while the order book "
         "held steady.", ["tatamotors"], 2, 1, "stale", 900),
    ],
    "macro": [
        ("US Fed signals two cuts in 2027 as inflation cools", "Reuters", "Treasury yields fell 8 basis points after "
         "the projections.", ["fed", "rates"], 1, 6, "fresh", 30),
        ("Brent crude slips below $70 on OPEC+ supply talk", "Bloomberg", "Traders priced in higher output from "
         "January.", ["crude", "opec"], 1, 4, "fresh", 55),
        ("Rupee ends at 84.62 per dollar, steady for the week", "Mint", "", ["rupee"], 2, 2, "recent", 200),
        ("China factory activity contracts for a second month", "Financial Times", "New export orders fell to a "
         "six-month low.", ["china", "pmi"], 1, 3, "recent", 320),
    ],
    "risk": [
        ("Red Sea shipping insurance premiums climb again", "Lloyd's List", "War-risk cover rose to 0.7% of hull "
         "value.", ["shipping", "insurance"], 2, 2, "recent", 150),
        ("Cyber attack disrupts a European exchange for two hours", "Reuters", "Trading resumed after failover to a "
         "backup site.", ["cyber"], 1, 5, "fresh", 40),
        ("Monsoon forecast trimmed to 96% of long-period average", "Down To Earth", "", ["monsoon"], 3, 1, "stale",
         1300),
    ],
}

def story_about(keyword):
    """(title, source) of the first story matched by this keyword, for the answers that quote the news."""
    return next((title, source) for stories in _STORIES.values() for title, source, _, keywords, *_ in stories
                if keyword in keywords)


_SIGNALS = {
    "india": ({"deal win": 3, "rate hold": 1}, {"small-cap froth": 2}, {"retail expansion": 1}),
    "macro": ({"rate cut": 4}, {"china slowdown": 2, "oil supply": 1}, {}),
    "risk": ({}, {"shipping": 2, "cyber": 1, "monsoon": 1}, {"insurance": 1}),
}

_DIGEST = {
    "india": ["[1] RBI held rates; lenders steady (Mint)", "[2] IT services saw large deal wins (Economic Times)",
              "Regulators tighten small-cap fund rules", "[3] Retail expansion continues (Moneycontrol)"],
    "macro": ["[1] Fed projections imply two cuts next year (Reuters)", "Crude under $70 on supply talk",
              "[2] China PMI contracts again (Financial Times)"],
    "risk": ["[1] Shipping premiums rise (Lloyd's List)", "Exchange outage resolved after failover"],
}

_FEEDS = [
    ("Mint Markets", "https://www.livemint.com/rss/markets", "india", "ok", None),
    ("Economic Times Markets", "https://economictimes.indiatimes.com/markets/rss", "india", "ok", None),
    ("Moneycontrol Business", "https://www.moneycontrol.com/rss/business.xml", "india", "failing", "HTTP 503"),
    ("Business Standard", "https://www.business-standard.com/rss/markets", "india", "unknown", None),
    ("Reuters Business", "https://feeds.reuters.com/business", "macro", "ok", None),
    ("Financial Times World", "https://www.ft.com/world?format=rss", "macro", "ok", None),
    ("Lloyd's List", "https://lloydslist.com/rss", "risk", "ok", None),
    ("Down To Earth", "https://www.downtoearth.org.in/rss", "risk", "failing", None),
]


def _picture(demo, n):
    return "http://127.0.0.1:%d/demo/media/news-%d.png" % (getattr(demo, "port", 0), (n % 8) + 1)


def _gather(demo, market):
    now = time.time()
    items = []
    for n, (title, source, summary, keywords, tier, outlets, freshness, minutes) in enumerate(_STORIES[market]):
        offset = {"india": 0, "macro": 3, "risk": 5}[market]
        items.append({
            "title": title,
            "url": "https://example.in/%s/%d" % (market, n),
            "source": source,
            "provider": "rss",
            "published_at": now - minutes * 60,
            "freshness": freshness,
            "summary": summary,
            "matched_keywords": keywords,
            "trust_tier": tier,
            "image_url": _picture(demo, n + offset) if n % 3 != 2 else "",
            "source_count": outlets,
            "region": market,
            "category": market,
        })
    catalysts, risks, conflicts = _SIGNALS[market]
    terms = lambda d: [{"term": k, "count": v} for k, v in d.items()]
    failed = [{"provider": "newsapi"}] if market == "risk" else []
    freshness = "stale" if market == "risk" else "fresh"
    return {
        "ok": True,
        "as_of": now,
        "market": market,
        "lookback_hours": 24,
        "freshness": freshness,
        "coverage": len(items) + {"india": 18, "macro": 9, "risk": 2}[market],
        "items": items,
        "digest": {"bullets": _DIGEST[market], "by_freshness": {}, "top_sources": []},
        "signals": {"catalysts": terms(catalysts), "risks": terms(risks), "conflicts": terms(conflicts)},
        "warnings": [],
        "providers_used": ["rss"],
        "providers_failed": failed,
        "quota": [],
    }


@route("POST", "/news/gather")
def gather(demo, query, body):
    try:
        market = str(json.loads(body or "{}").get("market", "india"))
    except ValueError:
        market = "india"
    if market not in _STORIES:
        market = "india"
    time.sleep(2.5)  # the gather runs for a few seconds
    result = _gather(demo, market)
    with demo.lock:
        demo.store("news")["last"] = {"as_of": result["as_of"], "market": market, "freshness": result["freshness"],
                                      "coverage": result["coverage"]}
    return 200, result


@route("GET", "/news/state")
def state(demo, query, body):
    now = time.time()
    feeds = []
    for name, url, category, health, error in _FEEDS:
        row = {"name": name, "url": url, "category": category, "region": category, "trust_tier": 2,
               "enabled_default": True, "enabled": True, "health": health}
        if health == "ok":
            row.update({"last_status": "200", "last_ok_at": now - 240})
        elif health == "failing":
            row.update({"last_status": "503"})
            if error:
                row.update({"last_error": error, "last_ok_at": now - 3 * 3600})
        feeds.append(row)
    with demo.lock:
        last = dict(demo.store("news").get("last", {}))
    return 200, {
        "ok": True,
        "providers": [{"provider": "rss", "enabled": True, "key_required": False, "key_set": False,
                       "quota_cap": 0, "quota_used": 0, "quota_remaining": 0}],
        "feeds": feeds,
        "last_gather": last or None,
        "lookback_default_hours": 24,
        "max_items_default": 25,
    }
