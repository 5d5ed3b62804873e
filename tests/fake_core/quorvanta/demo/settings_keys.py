"""The Keys pane's demo: the capability report follows the keys the application hands over through
portfolio.credentials, so saving, pausing or removing a market-data key, and connecting or revoking the broker,
shows up at the next Re-check, and the portfolio's holdings, prices and trades follow the broker token. Only
whether a key is held is kept, never the key."""
import json
import time

from . import fixture, route

NAME = "settings_keys"
FUNDAMENTALS = {"FUNDAMENTALS_INDIANAPI_API_KEY": "indianapi", "FUNDAMENTALS_GENKA_API_KEY": "genka"}
KITE_TOKEN = "PORTFOLIO_KITE_ACCESS_TOKEN"


def _held(demo):
    keys = demo.store(NAME)
    keys.setdefault("fundamentals", set())
    keys.setdefault("kite", False)
    return keys


def kite_connected(demo):
    """Whether the application handed this core a Zerodha Kite access token (and did not take it back): the
    demo's book is then the broker's, priced by its feed; without one it is the CSV book the core keeps."""
    with demo.lock:
        return _held(demo)["kite"]


@route("POST", "/portfolio/credentials", first=True)
def credentials(demo, query, body):
    try:
        value = json.loads(body or "{}")
    except ValueError:
        return None
    if not isinstance(value, dict):
        return None
    given = value.get("credentials") if isinstance(value.get("credentials"), dict) else {}
    removed = value.get("remove") if isinstance(value.get("remove"), list) else []
    with demo.lock:
        keys = _held(demo)
        if value.get("scope") == "fundamentals":
            for name, provider in FUNDAMENTALS.items():
                if isinstance(given.get(name), str) and given[name].strip():
                    keys["fundamentals"].add(provider)
                if name in removed:
                    keys["fundamentals"].discard(provider)
        elif value.get("scope") == "portfolio":
            if value.get("replace") is True:
                keys["kite"] = False
            if isinstance(given.get(KITE_TOKEN), str) and given[KITE_TOKEN].strip():
                keys["kite"] = True
    return None  # the canned acknowledgement answers


@route("GET", "/providers/capability", first=True)
def capability(demo, query, body):
    report = fixture("providers.capability")
    with demo.lock:
        keys = _held(demo)
        held = set(keys["fundamentals"])
        kite = keys["kite"]
    now = time.time()
    report["as_of"] = now
    for row in report.get("providers", []):
        provider = row.get("provider")
        row["probed_ts"] = now
        if provider == "kite" and not kite:
            row.update(connected=False, status="not_configured", capabilities={},
                       missing=["holdings", "live_price", "history"],
                       remedy="Connect Zerodha Kite in Settings \u203a Keys.")
        elif provider == "indianapi" and provider in held:
            row.update(connected=True, status="paid", plan_hint="paid",
                       capabilities={"history": True, "fundamentals": True, "news": True}, missing=[], remedy="")
        elif provider in FUNDAMENTALS.values() and provider not in held:
            row.update(connected=False, status="not_configured", capabilities={}, missing=["fundamentals"],
                       remedy="Add a key in Settings \u203a Keys, or upload statements via research_request_input.")
    # A provider on its free tier warns only while its key is held; one without a key abstains.
    warnings = [w for w in report.get("warnings", []) if w.get("provider") in held]
    for provider, title in (("indianapi", "IndianAPI"), ("genka", "Genka")):
        if provider not in held:
            warnings.append({"provider": provider, "status": "not_configured", "missing": ["fundamentals"],
                             "warning": f"{title} has no key, so its fundamentals abstain."})
    report["warnings"] = warnings
    return 200, report
